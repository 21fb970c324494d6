"""Worlds of several real copies from the unit tests' fake desktop, replayed with real processes.

world_export (build/native) runs each hand-written world on the fake and gives every copy's
facts and the replay's plan; world_replay.py plays it: each later copy starts while the
stand-in holds the call of the copy before it that its start is tied to, and that call lets go
once the new copy's window is there. Every step is tied to an event seen, never to a sleep.
"""

import os

import tipball as tb
import world_replay

CODE_PAGES = {'zh': 936, 'en': 1252, 'hi': 65001}


class WorldReplay(tb.TipballTestCase):
    def worlds(self):
        out = os.path.join(self.session.run_dir, 'named-worlds.json')
        document, _ = world_replay.export('named', CODE_PAGES[self.locale], out)
        return document['worlds']

    def test_worlds_of_several_copies_end_as_on_the_fake(self):
        worlds = self.worlds()
        self.assertEqual(len(worlds), 3)
        for world in worlds:
            with self.subTest(world['key']):
                self.assertIn('replay', world, world.get('dropped'))
                wine = world_replay.WorldRun(self.session, world).run()
                fake = world_replay.fake_facts(world)
                self.assertEqual(world_replay.differences(fake, wine), [],
                                 '\n%s\nfake: %s\nwine: %s' % (world['text'], fake, wine))
