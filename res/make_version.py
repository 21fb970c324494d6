"""Writes version.h and tipball.manifest for the resource script, from the VERSION file.

    python3 -B make_version.py OUTPUT_FOLDER

VERSION holds the version as users see it ("5.00"); the version resource and the manifest take
it as four numbers (5.0.0.0). scripts/release.sh names the zip from the same file.
"""
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
VERSION_FILE = os.path.join(os.path.dirname(HERE), 'VERSION')
MANIFEST = os.path.join(HERE, 'tipball.manifest.in')


def read_version(path=VERSION_FILE):
    """The version text and its four numbers; fails on anything but MAJOR.MINOR digits."""
    with open(path, encoding='ascii') as source:
        text = source.read().strip()
    match = re.fullmatch(r'(\d+)\.(\d+)', text)
    if not match:
        sys.exit(f'{path}: expected MAJOR.MINOR such as 5.00, found {text!r}')
    return text, (int(match[1]), int(match[2]), 0, 0)


def write(path, text):
    with open(path, 'w', encoding='utf-8', newline='') as out:
        out.write(text)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    folder = sys.argv[1]
    text, numbers = read_version()
    header = (
        '// Written by make_version.py from VERSION.\n'
        f"#define TIPBALL_VERSION_NUMBERS {','.join(map(str, numbers))}\n"
        f'#define TIPBALL_VERSION_TEXT "{text}"\n')
    with open(MANIFEST, encoding='utf-8', newline='') as template:
        manifest = template.read().replace('@VERSION_NUMBERS@', '.'.join(map(str, numbers)))
    os.makedirs(folder, exist_ok=True)
    write(os.path.join(folder, 'version.h'), header)
    write(os.path.join(folder, 'tipball.manifest'), manifest)


if __name__ == '__main__':
    main()
