#!/usr/bin/env python3
"""Writes the fuzzer's seed corpus (tests/fuzz/corpus/) from the unit tests' argument strings.

    python3 tests/fuzz/make_corpus.py [OUT_DIR]

Each argument string becomes two seeds, one per encoding the fuzzer reads (see FuzzInput.h):
a first byte 0 and UTF-16LE units (surrogatepass, so lone halves stay), or 1 and UTF-8 of the
same units. Seeds are named by the hash of their bytes, so a rerun rewrites the same files.
"""

import hashlib
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))

HIGH, LOW = '\ud800', '\udc00'

SEEDS = [
    # The worked example and the strings that leave things unset.
    r'12s00;;Backup#@1;;Line one\nLine two;;notepad.exe ##;;C:\icons\tray.ico',
    ';;;;Hello', ';;', 'Hello;;', '', '   ', ' \t ',
    # Fields cut at every separator without overlap.
    'a;;;b;;text', '1;;T;;text;;cmd;;;;ignored;;more', '1;;T;;text;; ;;  ;;x',
    '"5";;"T";;say "hi";;"C:\\a b\\c.exe" -x', '%TIME%;;100%;;%PATH%;;cmd /c echo %x%',
    # Display times: digits among other characters, zeros, the signed limit and beyond.
    '9s00;;;;text', '-5;;;;text', '3.5;;;;text', '1,500;;;;text', '000;;;;text',
    '0042;;;;text', 'abc;;;;text', '\uff11\uff12;;;;text', '\u00b9\u00b2 7;;;;text',
    HIGH + ' 8;;;;text', '99999999999999999999;;;;text', '2147483647;;T;;text',
    '2147483648;;T;;text', '0002147483648;;T;;text', '99999999999999999999999999;;T;;text',
    '9' + '0' * 200 + ';;T;;x',
    # Titles and their icon types.
    ';;Hi;;text', ';;   ;;text', ';;Hi#@0;;text', ';;Hi#@1;;text', ';;Hi#@2;;text',
    ';;Hi#@3;;text', ';;Hi#@4;;text;;;;C:\\icons\\tray.ico', ';;Hi#@4;;text',
    ';;Hi#@4;;text;;;;   ', ';;Hi#@ 2;;text', ';;Hi#@02;;text', ';;Hi#@5;;text', ';;Hi#@;;text',
    ';;#@3;;text', ';;#@;;text', ';;Hi#@2#@3;;text', ';;Hi#@\uff12;;text',
    ';;气泡 调用参数\u3000;;text', ';;' + 'T' * 70 + ';;text', ';;' + '题' * 40 + ';;text',
    # Texts: the line-break escape and what is not one.
    ';;;;a\\nb', ';;;;\\\\n', ';;;;a\\Nb', ';;;;\\t\\r', ';;;;\\n\\n\\n', ';;;;  spaced  ',
    ';;;;tab\there', ';;;;' + 'x' * 300, ';;;;' + '字' * 200, ';;;;a' + '字' * 128,
    # Click commands and the hidden marker.
    ';;;;text;;notepad.exe##', ';;;;text;; notepad.exe ', ';;;;text;;a###b', ';;;;text;;####',
    ';;;;text;; ## ', ';;;;text;;##cmd /c "x y"', ';;;;text;;a#b', '####',
    # Tray icons: found, missing, not representable.
    ';;;;text;;;;C:\\missing.ico', ';;;;text;;;;C:\\\uff41.ico', ';;;;text;;;;  C:\\图标\\a.ico  ',
    '5000;;Title;;;;notepad.exe;;C:\\missing.ico',
    # No separator: the separator error.
    'hello', 'a;b', 'a\uff1b\uff1bb', '\u3000', '; ;', '""',
    # Lone surrogates and ideographic spaces in every field.
    ';;' + HIGH + ';;' + LOW + HIGH, ';;\t;;\tx', ';;\u3000;;\u3000;;\u3000;;\u3000',
    ';;' + LOW + HIGH + '#@1;;' + HIGH * 3 + ';;' + LOW + ';;' + HIGH,
    '\U0001f600;;\U0001f600;;' + '\U0001f600' * 70,
]


def seeds(text):
    units = text.encode('utf-16-le', 'surrogatepass')
    yield b'\0' + units
    yield b'\1' + text.encode('utf-8', 'surrogatepass')


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, 'corpus')
    os.makedirs(out, exist_ok=True)
    for text in SEEDS:
        for data in seeds(text):
            name = hashlib.sha1(data).hexdigest()[:16]
            with open(os.path.join(out, name), 'wb') as f:
                f.write(data)
    print('%d seeds in %s' % (len(os.listdir(out)), out))


if __name__ == '__main__':
    main()
