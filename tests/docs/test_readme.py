"""Holds README.md and README.zh-CN.md together: the same sections in the same order, the same
examples in each section, the same exit codes in their tables, and links that lead somewhere, in
them and in docs/building.md, and recipes that say what reaches tipball of a line or
how a batch file must start. (That every link of both also opens inside the unpacked release
zip is held by tests/release, which has the zip.)

    python3 -m unittest discover -s tests/docs
"""
import os
import re
import sys
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, 'tests', 'e2e'))
import tipball as tb  # noqa: E402

ENGLISH, CHINESE = 'README.md', 'README.zh-CN.md'
BUILDING = 'docs/building.md'
# The README's two commands: the main job and every test (CI runs both as the README gives them).
COMMANDS = ("bash scripts/run.sh '", 'bash scripts/test.sh')
# Every exit code tipball has, in the order its table gives them.
EXIT_CODES = [str(code) for code in tb.EXIT_CODES]
HEADING = re.compile(r'(#{1,6}) +(.*?) *#* *$')
LINK = re.compile(r'\]\(([^)\s]+)\)')


class Section:
    def __init__(self, level, title):
        self.level, self.title = level, title
        self.code_blocks = 0  # indented or fenced examples
        self.list_items = 0  # top-level "- " items
        self.tables = []  # each a list of rows, each a list of cells


def sections(text):
    """The document cut at its headings; text before the first heading is a section of level 0."""
    found = [Section(0, '')]
    fenced = False
    in_code = False
    table = None
    previous_blank = True
    for line in text.splitlines():
        section = found[-1]
        if line.startswith('```'):
            fenced = not fenced
            if fenced:
                section.code_blocks += 1
            continue
        if fenced:
            continue
        # An example is indented by four spaces after a blank line; a list item's continuation
        # lines are indented by two and follow their item directly.
        indented = line.startswith('    ') and line.strip()
        if indented and (in_code or previous_blank):
            if not in_code:
                section.code_blocks += 1
            in_code = True
            previous_blank = False
            continue
        if line.strip():
            in_code = False
        if line.startswith('- '):
            section.list_items += 1
        heading = HEADING.match(line)
        if heading:
            found.append(Section(len(heading[1]), heading[2]))
            table = None
        elif line.startswith('|'):
            cells = [cell.strip() for cell in line.strip().strip('|').split('|')]
            if table is None:
                table = [cells]
                section.tables.append(table)
            elif not all(re.fullmatch(r':?-+:?', cell) for cell in cells):
                table.append(cells)
        else:
            table = None
        # An example may follow a heading directly, but not a line of text.
        previous_blank = not line.strip() or bool(heading)
    return found


def slug(title):
    """The anchor GitHub gives a heading: lower case, punctuation dropped, spaces to hyphens."""
    text = re.sub(r'`', '', title.lower())
    text = re.sub(r'[^\w\- ]', '', text)
    return text.replace(' ', '-')


def exit_code_tables(section_list):
    """The first column of every table whose first column is all numbers: the exit-code tables."""
    return [[row[0] for row in table[1:]] for section in section_list for table in section.tables
            if len(table) > 1 and all(row[0].isdigit() for row in table[1:])]


def examples(text):
    """Each indented example (four spaces, after a blank line or a heading) as its lines, without
    the indent."""
    found, block, previous_blank = [], None, True
    for line in text.splitlines():
        if line.startswith('    ') and line.strip() and (block is not None or previous_blank):
            if block is None:
                block = []
                found.append(block)
            block.append(line[4:])
        elif line.strip():
            block = None
        previous_blank = not line.strip() or bool(HEADING.match(line))
    return found


def read(name):
    with open(os.path.join(ROOT, name), encoding='utf-8') as readme:
        return readme.read()


class ReadmeTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.texts = {name: read(name) for name in (ENGLISH, CHINESE)}
        cls.sections = {name: sections(text) for name, text in cls.texts.items()}

    def test_both_languages_have_the_same_sections_in_the_same_order(self):
        english, chinese = self.sections[ENGLISH], self.sections[CHINESE]
        self.assertEqual([s.level for s in english], [s.level for s in chinese],
                         'headings: %s\nagainst: %s' % ([s.title for s in english],
                                                        [s.title for s in chinese]))

    def test_each_section_has_as_many_examples_items_and_tables_in_both(self):
        if [s.level for s in self.sections[ENGLISH]] != [s.level for s in self.sections[CHINESE]]:
            self.skipTest('the headings differ; sections cannot be paired')
        for english, chinese in zip(self.sections[ENGLISH], self.sections[CHINESE]):
            with self.subTest(english.title or '(top)'):
                self.assertEqual(english.code_blocks, chinese.code_blocks,
                                 "code examples in '%s' / '%s'" % (english.title, chinese.title))
                self.assertEqual(english.list_items, chinese.list_items,
                                 "list items in '%s' / '%s'" % (english.title, chinese.title))
                self.assertEqual([len(t) for t in english.tables],
                                 [len(t) for t in chinese.tables],
                                 "table rows in '%s' / '%s'" % (english.title, chinese.title))

    def test_the_exit_code_tables_list_every_code_in_both(self):
        for name in (ENGLISH, CHINESE):
            with self.subTest(name):
                tables = exit_code_tables(self.sections[name])
                self.assertEqual(tables, [EXIT_CODES])

    def test_each_links_to_the_other_at_the_top(self):
        for name, other in ((ENGLISH, CHINESE), (CHINESE, ENGLISH)):
            with self.subTest(name):
                top = self.texts[name].split('\n## ', 1)[0]
                self.assertIn('](%s)' % other, top)

    def test_every_link_leads_to_a_heading_or_a_file(self):
        for name in (ENGLISH, CHINESE, BUILDING):
            text = read(name)
            anchors = {slug(s.title) for s in sections(text)[1:]}
            for target in LINK.findall(text):
                if re.match(r'[a-z]+:', target):
                    continue  # a web address
                with self.subTest(name=name, link=target):
                    path, _, anchor = target.partition('#')
                    if path:
                        # Relative to the document's own folder, as a browser takes it.
                        place = os.path.join(ROOT, os.path.dirname(name), path)
                        self.assertTrue(os.path.isfile(place), target)
                        if anchor:
                            self.assertIn(anchor, {slug(s.title) for s in sections(
                                read(os.path.relpath(place, ROOT)))[1:]})
                    else:
                        self.assertIn(anchor, anchors)

    def test_each_begins_with_a_first_balloon_and_names_the_two_commands_and_the_building_notes(self):
        for name in (ENGLISH, CHINESE):
            with self.subTest(name):
                text = self.texts[name]
                examples = [line.strip() for line in text.splitlines() if line.startswith('    ')]
                self.assertTrue(examples[0].startswith('tipball.exe 5000;;'), examples[0])
                for command in COMMANDS:
                    self.assertIn('`' + command, text)
                self.assertIn('](%s)' % BUILDING, text)


    def test_each_names_the_mit_licence_and_links_its_text(self):
        self.assertTrue(os.path.isfile(os.path.join(ROOT, 'LICENSE')))
        for name in (ENGLISH, CHINESE):
            with self.subTest(name):
                top = self.texts[name].split('\n## ', 1)[0]
                self.assertIn('MIT', top)
                self.assertIn('](LICENSE)', top)

    def test_no_example_calls_tipball_after_one_started_without_waiting(self):
        # The later copy would replace the balloon at once (exit code 8): a balloon started with
        # start "" and no /wait is the last tipball of its example.
        for name in (ENGLISH, CHINESE):
            for block in examples(self.texts[name]):
                calls = [line for line in block if 'tipball' in line
                         and not line.lower().startswith('rem ')]
                for number, line in enumerate(calls):
                    if line.startswith('start ""') and '/wait' not in line:
                        with self.subTest(name=name, line=line):
                            self.assertEqual(calls[number + 1:], [])


# What reaches tipball from a line written one way, in both READMEs: the written form's code span
# is followed by the arrival's. Typed from the platforms' rules: cmd's delayed expansion pairs a
# ! with the next one and takes what lies between as a variable's name (here none exists; a last
# ! alone is dropped); PowerShell 7.3 and later, in their Windows mode, split the text after --%
# at spaces and quote each piece as .NET does (a piece with a " in quotes, each " as \").
ARRIVALS = {
    'Disk full!;;!T!': 'Disk fullT',
    '--% 5000;;Note;;Saved to "C:\\My notes.txt"': '5000;;Note;;Saved to "\\"C:\\My" "notes.txt\\""',
}
CODE_SPAN = re.compile(r'`([^`]+)`')


def batch_files(text):
    """The examples that are batch files: those with a rem line or an @echo off."""
    return [block for block in examples(text)
            if any(line.lower().startswith(('rem ', '@echo off')) for line in block)]


class RecipesTest(unittest.TestCase):
    """The recipes hold where their own text says they must, in both languages."""

    @classmethod
    def setUpClass(cls):
        cls.texts = {name: read(name) for name in (ENGLISH, CHINESE)}

    def test_a_batch_example_with_text_outside_ascii_starts_with_chcp_65001(self):
        # Saved as UTF-8 (Notepad's default), cmd reads it right only in code page 65001.
        for name, text in self.texts.items():
            for block in batch_files(text):
                with self.subTest(name=name, first=block[0]):
                    if any(not line.isascii() for line in block):
                        self.assertEqual(block[0], '@chcp 65001 >nul')
        # The Chinese README's recipe holds Chinese: the check above has a block to hold.
        self.assertTrue(any(not ''.join(block).isascii() for block in batch_files(
            self.texts[CHINESE])))

    def test_both_say_what_arrives_of_the_same_lines(self):
        for name, text in self.texts.items():
            # The prose, its lines joined (a code span may wrap); examples, whose ` is
            # PowerShell's, left out.
            prose = ' '.join(line.strip() for line in text.splitlines()
                             if not line.startswith('    '))
            spans = CODE_SPAN.findall(prose)
            for written, arrives in ARRIVALS.items():
                with self.subTest(name=name, written=written):
                    self.assertTrue(written in spans, f'{name} does not show {written}')
                    self.assertEqual(spans[spans.index(written) + 1], arrives)


class SectionsTest(unittest.TestCase):
    """The reader of the documents, on small fixtures: what it counts is what the tests compare."""

    def test_it_counts_headings_examples_and_tables(self):
        text = '\n'.join([
            '# Title', 'intro', '', '    example one', '    still one', '', '## Codes',
            '| code | meaning |', '|---|---|', '| 0 | fine |', '| 9 | gave up |', '',
            '- a list item', '  continued', '', '```', '# not a heading', '```',
            '### Deeper', '    another example'])
        found = sections(text)
        self.assertEqual([(s.level, s.title) for s in found],
                         [(0, ''), (1, 'Title'), (2, 'Codes'), (3, 'Deeper')])
        self.assertEqual([s.code_blocks for s in found], [0, 1, 1, 1])
        self.assertEqual([s.list_items for s in found], [0, 0, 1, 0])
        self.assertEqual(exit_code_tables(found), [['0', '9']])
        self.assertEqual(examples(text), [['example one', 'still one'], ['another example']])

    def test_slugs_follow_github(self):
        for title, anchor in (('Using it from PowerShell', 'using-it-from-powershell'),
                              ('Windows 10 and 11', 'windows-10-and-11'),
                              ('在 PowerShell 中使用', '在-powershell-中使用'),
                              ('Text and code pages', 'text-and-code-pages'),
                              ('`run.sh`: what it prints', 'runsh-what-it-prints')):
            with self.subTest(title):
                self.assertEqual(slug(title), anchor)


if __name__ == '__main__':
    unittest.main()
