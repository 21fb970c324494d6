"""The usage help: its message box, the clipboard, and the demonstration balloon."""

import harness
import tipball as tb
from harness import NIM_ADD, NIM_DELETE, NIN_BALLOONUSERCLICK, WM_CLOSE

HELP_CAPTION = '参数详细说明 (点击确定后 本帮助会自动复制到剪切板)'
CONTACT = 'tipball 开发组 联系: tipball developers'
HELP_TEXT = (
    '\r\n\r\n'
    '参数格式:\r\n'
    '[ShowsTime];;[Title[#@TitleIcoType]];;Text;;[ClickRun_FilePath[##]];;[TrayIco_FilePath]\r\n'
    '\r\n'
    'ShowsTime         气泡显示时间 单位Ms\r\n'
    'Text              内容(支持 \\n 回车转义符)\r\n'
    'Title             标题\r\n'
    'TitleIcoType      标题图标类型\u30000:无图标、1:询问图标、2:感叹图标、3:错误图标、4:同托盘图标\r\n'
    'ClickRun_FilePath 鼠标正键点击气泡后 运行的外部程序\r\n'
    '##                隐藏运行点击气泡后的外部程序\r\n'
    'TrayIco_FilePath  自定义托盘图标文件路径\u3000(支持XP样式的 .Ico图标!)\r\n'
    '\r\n'
    '注:   "[ ]"       中为可选参数、参数分隔符为两个西文半角的分号\r\n'
    '\r\n\r\n'
    '各项参数的缺省值: 标题图标为提示图标、显示7000ms、无托盘图标、无点击气泡后执行的命令\r\n'
    '\r\n\r\n'
    '调用举例:\r\n'
    '"程序路径"  9000;;Quillmere工作组#@2;;By J_wendle\\n' + CONTACT +
    '\\n\\n点击我 打开记事本;;%Windir%\\Notepad.exe')
DEMO_TITLE = 'Quillmere工作组'
DEMO_TEXT = 'By J_wendle\r\n' + CONTACT + '\r\n\r\n点击我 打开记事本'
IDOK = 1
BEFORE = 'what the clipboard held before'


class UsageHelp(tb.TipballTestCase):
    def open_help(self, arguments=None):
        """Shows the usage balloon, clicks it and returns (launch, usage add, the box)."""
        launch, add = self.show(arguments)
        self.assertEqual(add['infotitle'], tb.through_ansi(tb.USAGE_TITLE, self.locale, 63))
        self.session.notify(add, NIN_BALLOONUSERCLICK)
        box = self.session.wintool('dialog', HELP_CAPTION, '--wait', '20000')
        self.assertTrue(box['found'], box)
        return launch, add, box

    def close_box(self, box):
        self.assertTrue(self.session.wintool('press', box['hwnd'], IDOK)['ok'])

    def clipboard_text(self):
        board = self.session.wintool('clipboard')
        return bytes.fromhex(board.get('text_hex', '')).rstrip(b'\0')

    def test_the_help_box_then_the_clipboard_then_the_demonstration(self):
        self.session.wintool('setclipboard', BEFORE)
        launch, usage, box = self.open_help()
        self.assertEqual(box['text'], HELP_TEXT)
        self.assertEqual([b['id'] for b in box['buttons']], [IDOK])
        # Nothing is copied while the box is open.
        self.assertEqual(self.clipboard_text(), BEFORE.encode(tb.CODECS[self.locale]))
        self.close_box(box)

        demo = self.session.wait_for(
            lambda _: next((r for r in tb.adds(self.session, launch) if r is not usage
                            and r['t'] > usage['t']), None), what='the demonstration balloon')
        self.assertEqual(self.clipboard_text(), HELP_TEXT.encode(tb.CODECS[self.locale], 'replace'))
        self.assertEqual(self.session.wintool('clipboard')['owner']['pid'], usage['pid'])

        deleted = self.session.copydata(NIM_DELETE, since=launch)
        self.assertEqual(len(deleted), 1)
        self.assertLess(deleted[0]['t'], demo['t'])
        self.assertEqual(demo['infotitle'], tb.through_ansi(DEMO_TITLE, self.locale, 63))
        self.assertEqual(demo['info'], tb.through_ansi(DEMO_TEXT, self.locale, 255))
        self.assertEqual((demo['infoflags'], demo['timeout']), (2, 9000))

        before = {w['hwnd'] for w in self.session.windows()}
        self.session.notify(demo, NIN_BALLOONUSERCLICK)
        self.assertEqual(tb.end_code(self.session, launch), tb.EXIT_CLICKED)
        # Started with a normal window: it shows up visible.
        notepad = harness.poll_until(
            lambda: [w for w in self.session.windows() if w['hwnd'] not in before and
                     w['class'].lower() == 'notepad' and w['visible']],
            harness.WAIT_S, "Notepad's visible window")[0]
        self.session.post(notepad['hwnd'], WM_CLOSE)
        harness.poll_until(
            lambda: all(w['hwnd'] != notepad['hwnd'] for w in self.session.windows()),
            harness.WAIT_S, 'Notepad to close')

    def test_a_copy_started_while_the_box_is_open_gives_up(self):
        launch, usage, box = self.open_help()
        newer = self.start('5000;;Newer;;n')
        self.assertEqual(tb.end_code(self.session, newer), tb.EXIT_GAVE_UP)
        self.assertEqual(tb.adds(self.session, newer), [])
        self.close_box(box)
        demo = self.session.wait_for(
            lambda _: next((r for r in tb.adds(self.session, newer)), None), what='demo add')
        self.assertEqual(demo['pid'], usage['pid'])
        self.assertEqual(self.dismiss(launch, demo), tb.EXIT_BALLOON_GONE)

    def test_a_copy_started_after_the_box_closed_replaces_the_demonstration(self):
        launch, usage, box = self.open_help()
        self.close_box(box)
        self.session.wait_for(lambda _: len(tb.adds(self.session, launch)) == 2, what='demo')
        newer = self.start('3000;;Newer;;n')
        self.assertEqual(tb.end_code(self.session, launch), tb.EXIT_GAVE_WAY)
        self.assertEqual(tb.end_code(self.session, newer), tb.EXIT_DISPLAY_TIME_OVER)
        self.assertEqual(tb.adds(self.session, newer)[0]['infotitle'], 'Newer')
