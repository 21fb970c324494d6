"""Worlds of several real copies from the unit tests' fake desktop, replayed with real processes.

world_export (build/native) runs each world on the fake and gives every copy's exit code and
shell calls. Here each later copy starts while the stand-in holds the call of the copy before it
that its start is tied to, and that call lets go once the new copy's window is there: every step
is tied to an event seen, never to a sleep.
"""

import json
import os
import subprocess

import harness
import tipball as tb

EXPORT = os.path.join(harness.REPO, 'build', 'native', 'tests', 'unit', 'world_export')
CODE_PAGES = {'zh': 936, 'en': 1252, 'hi': 65001}
NIMS = {'add': harness.NIM_ADD, 'delete': harness.NIM_DELETE}
NIM_NAMES = {v: k for k, v in NIMS.items()}
APP_CLASS = 'TipBallApplication'


class WorldReplay(tb.TipballTestCase):
    def worlds(self):
        done = subprocess.run([EXPORT, str(CODE_PAGES[self.locale])], check=True,
                              stdout=subprocess.PIPE, text=True)
        return json.loads(done.stdout)

    def app_windows(self):
        return {w['hwnd'] for w in self.session.windows() if w['class'] == APP_CLASS}

    def replay(self, world):
        s, shell = self.session, self.session.shell
        copies = world['copies']
        shell.command('plan reset')
        for copy in copies[1:]:
            shell.command('plan hold %s %d' % (copy['tied_to'], copy['tied_nth']))
        launches = [self.start(copies[0]['arguments'])]
        try:
            for copy in copies[1:]:
                nim, nth = NIMS[copy['tied_to']], copy['tied_nth']
                shell.wait_for(lambda rs: next((r for r in rs if r['event'] == 'hold' and
                                                r['nim'] == nim and r['n'] == nth), None),
                               since=launches[0], what='the hold of %s #%d' % (copy['tied_to'],
                                                                                nth))
                before = self.app_windows()
                launches.append(self.start(copy['arguments']))
                harness.poll_until(lambda: self.app_windows() - before, harness.WAIT_S,
                                   'the new copy\'s application window')
                shell.release()
        finally:
            shell.command('plan reset')
        wine = []
        for launch in launches:
            code = tb.end_code(s, launch)
            pid = s.wait(launch)['processes'][0]['pid']
            calls = [[NIM_NAMES.get(r['nim'], 'modify'), bool(r['answer'])]
                     for r in shell.copydata(since=launches[0], pid=pid)]
            wine.append({'exit_code': code, 'calls': calls})
        fake = [{'exit_code': c['exit_code'], 'calls': c['calls']} for c in copies]
        self.assertEqual(wine, fake)

    def test_worlds_of_several_copies_end_as_on_the_fake(self):
        for world in self.worlds():
            with self.subTest(world['name']):
                self.replay(world)
