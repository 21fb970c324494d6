"""The usage help: its message box, the clipboard, and the demonstration balloon."""

import harness
import tipball as tb
from harness import NIM_ADD, NIM_DELETE, NIN_BALLOONTIMEOUT, NIN_BALLOONUSERCLICK, WM_CLOSE

BOX_CLASS = '#32770'
WM_DESTROYCLIPBOARD = 0x0307


class UsageHelp(tb.TipballTestCase):
    def boxes_of(self, pid):
        return [w for w in self.session.wintool('windows', '--pid', pid)['windows']
                if w['class'] == BOX_CLASS and w['caption'] == tb.HELP_CAPTION]

    def test_the_help_box_then_the_clipboard_then_the_demonstration(self):
        self.put_text_on_clipboard()
        launch, usage, box = self.open_help()
        self.assertEqual(box['text'], tb.HELP_TEXT)
        self.assertEqual([b['id'] for b in box['buttons']], [tb.IDOK])
        # Nothing is copied while the box is open.
        self.assertEqual(self.clipboard(), self.clipboard_before())
        self.close_box(box)

        demo = self.wait_demo(launch, usage)
        board = self.session.wintool('clipboard')
        self.assertEqual(board['owner']['pid'], usage['pid'], board)
        # UTF-16 holds every character in every locale; the ANSI form holds what the code page
        # can, look-alikes where it names them ('?' for the rest: in en, every Chinese
        # character, and a space for each ideographic space; in code page 65001, UTF-8). Only
        # en can tell a Unicode form of our own from one the system makes from the ANSI bytes.
        self.assertEqual(self.clipboard(),
                         (tb.to_ansi(tb.HELP_TEXT, self.locale), tb.HELP_TEXT.encode('utf-16-le')))

        deleted = self.session.shell.copydata(NIM_DELETE, since=launch)
        self.assertEqual(len(deleted), 1)
        self.assertLess(deleted[0]['t'], demo['t'])
        self.assertBalloon(demo, tb.DEMO_TITLE, tb.DEMO_TEXT, 2, 9000)

        before = {w['hwnd'] for w in self.session.windows()}
        self.session.shell.notify(demo, NIN_BALLOONUSERCLICK)
        self.assertEqual(tb.end_code(self.session, launch), tb.EXIT_CLICKED)
        # Started with a normal window: it shows up visible.
        self.close_new_notepad(before, visible=True)

    def end_while_the_help_is_copied(self, **sends):
        """Opens the help, lets a window own the clipboard that sends us what `sends` names
        from inside its WM_DESTROYCLIPBOARD, closes the box; returns the launch, once ended
        with 6, and what that window heard."""
        s = self.session
        launch, usage, box = self.open_help()
        owner, tool = s.make_window('owns the clipboard', own_clipboard='before',
                                    **{k: usage['hwnd'] for k in sends})
        try:
            self.assertTrue(owner['clipboard_owned'], owner)
            self.close_box(box)
            self.assertEqual(tb.end_code(s, launch), tb.EXIT_CLOSED)
        finally:
            s.shell.post(owner['hwnd'], WM_CLOSE)
            tool.result()
        heard = [m['msg'] for m in harness.read_jsonl(owner['log_path'])]
        self.assertIn(WM_DESTROYCLIPBOARD, heard)
        # It came before the demonstration.
        self.assertEqual(len(tb.adds(s, launch)), 1)
        return launch

    def test_a_close_while_the_help_goes_to_the_clipboard_ends_once_it_is_there(self):
        # Emptying the clipboard waits for its owner's WM_DESTROYCLIPBOARD, and a close sent to
        # us meanwhile is handled inside that wait: the help still goes on, then the end.
        self.end_while_the_help_is_copied(close_on_destroy_clipboard=True)
        self.assertEqual(self.clipboard(),
                         (tb.to_ansi(tb.HELP_TEXT, self.locale), tb.HELP_TEXT.encode('utf-16-le')))

    def test_the_sessions_end_while_the_help_goes_to_the_clipboard_ends_inside_it(self):
        # Windows may end the process as soon as WM_ENDSESSION returns: the icon goes inside it,
        # and the help never reaches the clipboard, which the session's end takes anyway.
        launch = self.end_while_the_help_is_copied(end_session_on_destroy_clipboard=True)
        self.assertFalse(self.clipboard()[1] == tb.HELP_TEXT.encode('utf-16-le'),
                         'the help reached the clipboard after the session ended')
        self.assertEqual(len(self.session.shell.copydata(NIM_DELETE, since=launch)), 1)

    def test_a_clipboard_held_by_another_program_leaves_the_help_uncopied(self):
        self.put_text_on_clipboard()
        launch, usage, box = self.open_help()
        holder, tool = self.session.make_window('holds the clipboard', hold_clipboard=True)
        try:
            self.assertTrue(holder['clipboard_open'], holder)
            self.close_box(box)
            # The demonstration follows all the same; by then the copy has given up.
            demo = self.wait_demo(launch, usage)
        finally:
            self.session.shell.post(holder['hwnd'], WM_CLOSE)
            tool.result()
        self.assertEqual(self.clipboard(), self.clipboard_before())
        self.assertBalloon(demo, tb.DEMO_TITLE, tb.DEMO_TEXT, 2, 9000)
        self.assertEqual(self.dismiss(launch, demo), tb.EXIT_BALLOON_GONE)

    def test_a_second_click_while_the_help_is_open_opens_nothing(self):
        launch, usage, box = self.open_help()
        self.session.shell.notify(usage, NIN_BALLOONUSERCLICK)
        self.assertEqual(len(self.boxes_of(usage['pid'])), 1)
        # The OK goes by post too, so it reaches the program's one thread after the second
        # click, inside the box's own loop. Had that click opened a box of its own, this box
        # would close under it and no demonstration would follow while the new one stood.
        self.close_box(box, '--command')
        try:
            demo = self.wait_demo(launch, usage)
        except harness.HarnessError as e:
            self.fail('%s; help boxes now: %s' % (e, self.boxes_of(usage['pid'])))
        self.assertEqual(self.boxes_of(usage['pid']), [])
        self.assertEqual(self.dismiss(launch, demo), tb.EXIT_BALLOON_GONE)
        added = tb.adds(self.session, launch)
        self.assertEqual([r['infotitle'] for r in added],
                         [usage['infotitle'], demo['infotitle']], added)

    def test_a_shell_restart_while_the_box_is_open_brings_back_the_icon_alone(self):
        s = self.session
        launch, usage, box = self.open_help()
        since = s.shell.position()
        self.assertTrue(s.shell.command('restart')['ok'])
        icon = s.shell.wait_copydata(NIM_ADD, since=since, pid=usage['pid'])
        # The balloon was clicked already: the new shell gets the same icon, no balloon texts.
        self.assertEqual((icon['info'], icon['infotitle']), ('', ''))
        same = ('hwnd', 'uid', 'flags', 'callback', 'tip', 'timeout', 'infoflags')
        self.assertEqual({k: icon[k] for k in same}, {k: usage[k] for k in same})
        # What the shell reports of that balloon changes nothing; a send returns once handled.
        for event in (NIN_BALLOONTIMEOUT, NIN_BALLOONUSERCLICK):
            sent = s.shell.send(icon['hwnd'], icon['callback'], icon['uid'], event)
            self.assertTrue(sent['ok'], sent)
        self.assertTrue(s.wintool('dialog', tb.HELP_CAPTION)['found'], 'the box went away')
        self.close_box(box)
        demo = self.wait_demo(launch, usage)
        self.assertEqual(self.dismiss(launch, demo), tb.EXIT_BALLOON_GONE)

    def test_a_click_while_the_usage_icon_goes_changes_nothing(self):
        s = self.session
        launch, usage, box = self.open_help()
        since = s.shell.position()
        s.shell.hold('delete')
        self.close_box(box)
        hold = s.shell.wait_held(since=since)
        self.assertEqual((hold['nim'], hold['pid']), (NIM_DELETE, usage['pid']))
        # The program waits in Shell_NotifyIcon, where a sent click is handled at once; the send
        # returns when it has been.
        try:
            sent = s.shell.send(usage['hwnd'], usage['callback'], usage['uid'],
                                NIN_BALLOONUSERCLICK)
        finally:
            s.shell.release()
        self.assertTrue(sent['ok'], sent)
        demo = self.wait_demo(launch, usage)
        self.assertEqual(self.dismiss(launch, demo), tb.EXIT_BALLOON_GONE)

    def test_a_click_while_the_shell_answers_the_demonstrations_add_opens_notepad(self):
        # The shell has the demonstration and the user clicks it before the add is answered:
        # that click is the demonstration's, and Notepad opens.
        s = self.session
        launch, usage, box = self.open_help()
        since = s.shell.position()
        s.shell.hold('add')
        self.close_box(box)
        hold = s.shell.wait_held(since=since)
        self.assertEqual((hold['nim'], hold['pid']), (NIM_ADD, usage['pid']))
        before = {w['hwnd'] for w in s.windows()}
        try:
            # The program may end inside the send, so its result says nothing here.
            s.shell.send(usage['hwnd'], usage['callback'], usage['uid'], NIN_BALLOONUSERCLICK)
        finally:
            s.shell.release()
        self.assertEqual(tb.end_code(s, launch), tb.EXIT_CLICKED)
        self.close_new_notepad(before, visible=True)

    def test_a_copy_started_while_the_box_is_open_gives_up(self):
        launch, usage, box = self.open_help()
        newer = self.start('5000;;Newer;;n')
        self.assertEqual(tb.end_code(self.session, newer), tb.EXIT_GAVE_UP)
        self.assertEqual(tb.adds(self.session, newer), [])
        self.close_box(box)
        demo = self.session.shell.wait_for(
            lambda _: next((r for r in tb.adds(self.session, newer)), None), what='demo add')
        self.assertEqual(demo['pid'], usage['pid'])
        self.assertEqual(self.dismiss(launch, demo), tb.EXIT_BALLOON_GONE)

    def test_a_copy_started_after_the_box_closed_replaces_the_demonstration(self):
        launch, usage, box = self.open_help()
        self.close_box(box)
        self.wait_demo(launch, usage)
        newer = self.start('3000;;Newer;;n')
        self.assertEqual(tb.end_code(self.session, launch), tb.EXIT_GAVE_WAY)
        self.assertEqual(tb.end_code(self.session, newer), tb.EXIT_DISPLAY_TIME_OVER)
        self.assertEqual(tb.adds(self.session, newer)[0]['infotitle'], 'Newer')

    def test_without_windir_the_demonstration_runs_notepad_from_the_windows_folder(self):
        # Without windir, a command built from it alone would name \Notepad.exe at the root of
        # the current drive, which holds none.
        s = self.session
        since = s.shell.position()
        run = s.wintool_start('spawn', '--unset', 'windir', '"%s"' % self.tipball())
        try:
            usage = s.shell.wait_copydata(NIM_ADD, since=since)
            self.close_box(self.click_usage(usage))
            demo = self.wait_demo(since, usage)
            before = {w['hwnd'] for w in s.windows()}
            s.shell.notify(demo, NIN_BALLOONUSERCLICK)
        finally:
            spawned = run.result()
        self.assertEqual((spawned['created'], spawned['child_exit_code']),
                         (True, tb.EXIT_CLICKED), spawned)
        self.close_new_notepad(before)
