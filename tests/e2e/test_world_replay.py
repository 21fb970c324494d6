"""Worlds of several real copies from the unit tests' fake desktop, replayed with real processes.

world_export (build/native) runs each hand-written world on the fake and gives every copy's
facts and the replay's plan; replay.py plays it: each later copy starts while the stand-in
holds the call of the copy before it that its start is tied to, and that call lets go once the
new copy's window is there. Every step is tied to an event seen, never to a sleep.
"""

import os

import replay
import tipball as tb

CODE_PAGES = {'zh': 936, 'en': 1252, 'hi': 65001}


class WorldReplay(tb.TipballTestCase):
    def worlds(self):
        out = os.path.join(self.session.run_dir, 'named-worlds.json')
        document, _ = replay.export(['--named', CODE_PAGES[self.locale]], out)
        return document['worlds']

    def test_worlds_of_several_copies_end_as_on_the_fake(self):
        worlds = self.worlds()
        self.assertEqual(len(worlds), 3)
        for world in worlds:
            with self.subTest(world['name']):
                self.assertIn('replay', world, world.get('dropped'))
                run = replay.WorldRun(self.session, world)
                wine = run.run()
                fake = replay.fake_facts(world)
                self.assertEqual(replay.differences(fake, wine), [],
                                 '\n%s\nfake: %s\nwine: %s\nnotes: %s\nalone: %s'
                                 % (world['text'], replay.show_facts(fake),
                                    replay.show_facts(wine), run.notes,
                                    replay.alone(world['key'])))
