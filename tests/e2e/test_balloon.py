"""The first balloon: start modes, what the shell receives, error balloons and the end."""

import os

import harness
import tipball as tb
from harness import NIM_ADD, NIM_DELETE


class StartModes(tb.TipballTestCase):
    def test_without_arguments_shows_the_usage_balloon(self):
        for arguments in (None, '', '   ', ' \t '):
            with self.subTest(arguments=arguments):
                launch, add = self.show(arguments)
                self.assertBalloon(add, tb.USAGE_TITLE, tb.USAGE_TEXT, 1, 20000)
                self.assertEqual(self.dismiss(launch, add), tb.EXIT_BALLOON_GONE)

    def test_arguments_without_separator_show_the_error_balloon(self):
        for arguments in ('hello', 'a;b', 'a\uff1b\uff1bb', '\u3000', '"quoted"'):
            with self.subTest(arguments=arguments):
                launch, add = self.show(arguments)
                self.assertErrorBalloon(add, tb.SEPARATOR_ERROR)
                self.assertEqual(self.dismiss(launch, add), tb.EXIT_PARAM_ERROR)

    def test_parameters_fill_the_balloon(self):
        ico = tb.write_icon(os.path.join(tb.data_dir(self.session), 'tray.ico'))
        icon_path = harness.win_path(ico)
        lone = '\ud800'
        cases = [
            ('9000;;备份#@2;;第一行\\n第二行;;notepad.exe', '备份', '第一行\r\n第二行', 2, 9000, None),
            ('12s00;;Backup#@1;;Line one\\nLine two;;notepad.exe ##', 'Backup',
             'Line one\r\nLine two', 7, 1200, None),
            (';;;;Hello', '', 'Hello', 0, 7000, None),
            ('0;;T;;x', 'T', 'x', 1, 7000, None),
            ('5000;;Tray#@4;;with icon;;;;  %s  ' % icon_path, 'Tray', 'with icon', 4, 5000,
             (16, 16)),
            ('5000;;Tray;;with icon;;;;%s' % icon_path, 'Tray', 'with icon', 1, 5000, (16, 16)),
            ('5000;;Hi#@4;;no icon given;;', 'Hi', 'no icon given', 1, 5000, None),
            ('"5000";;"引号" 100%;;%PATH%\t tab \\\\n;;', '"引号" 100%', '%PATH%\t tab \\\r\n',
             1, 5000, None),
            ('\uff11\uff12\uff10\uff10;;\u3000标题\u3000;;\u3000', '\u3000标题\u3000', '\u3000',
             1, 7000, None),
            # No code page holds a lone surrogate: '?', or U+FFFD in UTF-8.
            ('8000;;%s;;x%s' % (lone, lone), lone, 'x' + lone, 1, 8000, None),
            # Only the ASCII digits count: Devanagari and full-width digits are dropped.
            ('9\u0967\uff10000;;T;;x', 'T', 'x', 1, 9000, None),
            ('8000;;T;;a;;b;;;;c;;d;;e', 'T', 'a', 1, 8000, None),
            # At the widths that still leave room for the NUL.
            ('8000;;' + 'T' * 63 + ';;' + '长' * 127, 'T' * 63, '长' * 127, 1, 8000, None),
            ('8000;;T;;' + 'x' * 255, 'T', 'x' * 255, 1, 8000, None),
        ]
        for arguments, title, text, infoflags, timeout, icon in cases:
            with self.subTest(arguments=arguments[:60]):
                launch, add = self.show(arguments)
                self.assertBalloon(add, title, text, infoflags, timeout, icon)
                self.assertEqual(self.dismiss(launch, add), tb.EXIT_BALLOON_GONE)


    # Whether the locale's ANSI code page holds each file name (the path goes through it).
    CHINESE_ICONS = {
        'zh': [('气泡图标.ico', True), ('图标\U0001F600.ico', False)],
        'en': [('气泡图标.ico', False)],
        'hi': [('气泡图标.ico', True), ('图标\U0001F600.ico', True)],
    }

    def test_an_icon_path_with_chinese_characters_loads_where_the_code_page_holds_it(self):
        folder = os.path.join(tb.data_dir(self.session), '托盘 图标')
        os.makedirs(folder, exist_ok=True)
        for name, loads in self.CHINESE_ICONS[self.locale]:
            with self.subTest(name=name):
                path = harness.win_path(tb.write_icon(os.path.join(folder, name)))
                launch, add = self.show('5000;;图标;;text;;;;%s' % path)
                if loads:
                    self.assertBalloon(add, '图标', 'text', 1, 5000, (16, 16))
                    self.assertEqual(self.dismiss(launch, add), tb.EXIT_BALLOON_GONE)
                else:
                    self.assertErrorBalloon(add, tb.ICON_ERROR)
                    self.assertEqual(self.dismiss(launch, add), tb.EXIT_PARAM_ERROR)


class StandardConversion(tb.TipballTestCase):
    """The balloon's texts reach the shell as the code page's standard conversion writes them: a
    character the code page lacks becomes its look-alike where the code page's best-fit table
    has one, and '?' where it has none."""

    # (title and text given, their bytes in code pages 1252 and 936; code page 65001 holds them
    # as UTF-8). 1252 has ř as 72, Ł as 4C, ź as 7A, the minus sign U+2212 as 2D, U+3000 as 20
    # and U+FF01 as 21 from its best-fit table, and á E1, ó F3, ° B0 of its own; 936 holds á
    # A8A2, ó A8AE, ° A1E3, U+3000 A1A1 and U+FF01 A3A1, and has no look-alike for ř, Ł, ź or
    # the minus sign.
    CASES = [
        ('Dvořák', {'en': b'Dvor\xe1k', 'zh': b'Dvo?\xa8\xa2k'}),
        ('Łódź', {'en': b'L\xf3dz', 'zh': b'?\xa8\xaed?'}),
        ('\u22125 °C', {'en': b'-5 \xb0C', 'zh': b'?5 \xa1\xe3C'}),
        ('a\u3000b\uff01', {'en': b'a b!', 'zh': b'a\xa1\xa1b\xa3\xa1'}),
    ]
    # The error title "参数错误！", the program's own text.
    ERROR_TITLE_BYTES = {'en': b'????!', 'zh': b'\xb2\xce\xca\xfd\xb4\xed\xce\xf3\xa3\xa1'}

    def test_characters_the_code_page_lacks_reach_the_shell_as_their_look_alikes(self):
        codec = tb.CODECS[self.locale]
        for text, in_code_page in self.CASES:
            want = in_code_page.get(self.locale, text.encode('utf-8'))
            with self.subTest(text=text):
                launch, add = self.show('8000;;%s;;%s' % (text, text))
                self.assertEqual(add['infotitle'].encode(codec), want)
                self.assertEqual(add['info'].encode(codec), want)
                self.assertEqual(self.dismiss(launch, add), tb.EXIT_BALLOON_GONE)
        with self.subTest(text=tb.ERROR_TITLE):
            launch, add = self.show('no separator')
            self.assertEqual(add['infotitle'].encode(codec),
                             self.ERROR_TITLE_BYTES.get(self.locale,
                                                        tb.ERROR_TITLE.encode('utf-8')))
            self.assertEqual(self.dismiss(launch, add), tb.EXIT_PARAM_ERROR)


class ErrorBalloons(tb.TipballTestCase):
    def test_bad_parameters_show_their_error(self):
        folder = tb.data_dir(self.session)
        icon = tb.write_icon(os.path.join(folder, 'a.ico'))
        os.makedirs(os.path.join(folder, 'sub'), exist_ok=True)
        tb.write_icon(os.path.join(folder, 'sub', 'b.ico'))
        # What a lone half of a pair would become in UTF-8 without care: U+FFFD, which a file
        # name can hold.
        tb.write_icon(os.path.join(folder, '\ufffd.ico'))
        not_an_icon = os.path.join(folder, 'notes.txt')
        with open(not_an_icon, 'w') as f:
            f.write('not an icon\n')
        win = harness.win_path
        cases = [
            (';;', tb.EMPTY_TEXT_ERROR),
            ('Hello;;', tb.EMPTY_TEXT_ERROR),
            ('5000;;T;;;;notepad.exe;;Z:\\missing.ico', tb.EMPTY_TEXT_ERROR),
            ('5000;;T;;text;;notepad.exe;;Z:\\missing.ico', tb.ICON_ERROR),
            ('5000;;T;;text;;;;%s' % win(not_an_icon), tb.ICON_ERROR),
            ('5000;;T;;text;;;;%s' % win(folder), tb.ICON_ERROR),
            # A character the code page cannot hold must not open a look-alike file.
            ('5000;;T;;text;;;;%s' % win(os.path.join(folder, '\uff41.ico')), tb.ICON_ERROR),
            ('5000;;T;;text;;;;%s' % win(os.path.join(folder, '\u1234.ico')), tb.ICON_ERROR),
            # Nor a look-alike that makes another path of it: code page 1252's best-fit table
            # has a backslash for U+FF3C and a colon for U+FF1A.
            ('5000;;T;;text;;;;%s\uff3cb.ico' % win(os.path.join(folder, 'sub')), tb.ICON_ERROR),
            ('5000;;T;;text;;;;%s' % win(icon).replace(':', '\uff1a', 1), tb.ICON_ERROR),
            ('5000;;T;;text;;;;%s' % win(os.path.join(folder, '\ud800.ico')), tb.ICON_ERROR),
        ]
        for arguments, error in cases:
            with self.subTest(arguments=arguments):
                launch, add = self.show(arguments)
                self.assertErrorBalloon(add, error)
                self.assertEqual(self.dismiss(launch, add), tb.EXIT_PARAM_ERROR)

    def test_a_huge_argument_string_gets_a_balloon(self):
        cases = [  # (arguments, title, text, icon code, display time, exit code)
            ('x' * 32000, tb.ERROR_TITLE, tb.SEPARATOR_ERROR, 3, 7000, tb.EXIT_PARAM_ERROR),
            ('60000;;T;;' + 'y' * 31990, 'T', 'y' * 255, 1, 60000, tb.EXIT_BALLOON_GONE),
        ]
        for arguments, title, text, infoflags, timeout, code in cases:
            with self.subTest(length=len(arguments), title=title):
                launch, add = self.show(arguments)
                self.assertBalloon(add, title, text, infoflags, timeout)
                self.assertEqual(self.dismiss(launch, add), code)


class TheEnd(tb.TipballTestCase):
    def test_deletes_its_icon_and_ends_when_the_display_time_is_over(self):
        launch = self.start('1500;;Ends;;by itself')
        add = self.session.shell.wait_copydata(NIM_ADD, since=launch)
        delete = self.session.shell.wait_copydata(NIM_DELETE, since=launch)
        self.assertEqual(tb.end_code(self.session, launch), tb.EXIT_DISPLAY_TIME_OVER)
        self.assertEqual((delete['hwnd'], delete['uid']), (add['hwnd'], 1))
        self.assertGreaterEqual(delete['t'] - add['t'], 1500 - 20)

    def test_ends_silently_on_a_display_time_too_large(self):
        launch = self.start('2147483648;;T;;text')
        self.assertEqual(tb.end_code(self.session, launch), tb.EXIT_RUN_TIME_FAILURE)
        self.assertEqual(self.session.shell.copydata(since=launch), [])

    def test_takes_the_largest_display_time(self):
        launch, add = self.show('2147483647;;T;;text')
        self.assertEqual(add['timeout'], 2147483647)
        self.assertEqual(self.dismiss(launch, add), tb.EXIT_BALLOON_GONE)

    def test_both_windows_live_while_it_runs_and_go_with_it(self):
        launch, add = self.show('60000;;T;;text')
        mine = [w for w in self.session.windows()
                if w['pid'] == add['pid'] and w['class'] != 'IME']
        captions = sorted(w['caption'] for w in mine)
        self.assertEqual(captions, sorted([tb.APP_TITLE, tb.HOST_CAPTION]))
        self.assertTrue(all(not w['visible'] for w in mine), mine)
        self.assertEqual(self.dismiss(launch, add), tb.EXIT_BALLOON_GONE)
        self.assertEqual([w for w in self.session.windows() if w['pid'] == add['pid']], [])
        self.assertEqual(len(tb.deletes(self.session, launch)), 1)
