"""A crowd of copies: twenty started at random moments, five rounds, checked in the shell's log.

Each round starts its copies from one launcher, at random gaps of 0 to 400 ms drawn from the
round's fixed seed, with short display times. The last copy is planned to start well over one
census poll (60 ms) after the others; when it did, it outlasts every one of them and its balloon
must be shown.
"""

import random

import tipball as tb
from tipball import icon_spans

COPIES = 20
ROUNDS = 5
FIRST_SEED = 20250
MAX_GAP_MS = 400
LAST_GAP_MS = (300, 400)  # the last copy's head start on the others' deadlines, polls and exits
DISPLAY_MS = (1500, 3000)
START_WAIT_MS = 2600
START_POLL_MS = 60  # a waiting copy counts the others this often
MARGIN_MS = 20000  # a loaded machine starts 20 Wine processes slowly; no copy should need it

# What each round saw, printed at the end for the record.
ROUNDS_SEEN = []


def schedule(seed):
    """(offset ms, display time ms) of each copy, in start order."""
    rng = random.Random(seed)
    offsets, at = [], 0
    for index in range(COPIES):
        if index == COPIES - 1:
            at += rng.randint(*LAST_GAP_MS)
        elif index:
            at += rng.randint(0, MAX_GAP_MS)
        offsets.append(at)
    return [(offset, rng.randint(*DISPLAY_MS)) for offset in offsets]


class Stress(tb.TipballTestCase):
    def test_twenty_copies_at_random_moments_take_turns(self):
        for round_no in range(ROUNDS):
            seed = FIRST_SEED + round_no
            print('stress [%s] round %d: seed %d' % (self.locale, round_no, seed), flush=True)
            with self.subTest(round=round_no, seed=seed):
                self.run_round(round_no, seed)

    def run_round(self, round_no, seed):
        plan = schedule(seed)
        deadline_ms = plan[-1][0] + START_WAIT_MS + DISPLAY_MS[1] + MARGIN_MS
        entries = [(offset, tb.command_line(self.session, '%d;;r%dc%02d;;copy %d of round %d'
                                            % (display, round_no, i, i, round_no)))
                   for i, (offset, display) in enumerate(plan)]
        launch = self.session.start(entries, kill=True, timeout=deadline_ms / 1000)
        self.launches.append(launch)
        result = self.session.wait(launch)
        processes = result['processes']

        still = [p['index'] for p in processes if p['running'] or not p['created']]
        self.assertEqual(still, [], 'copies not started or still running at the deadline')
        self.assertFalse(result['timed_out'])
        codes = [p['exit_code'] for p in processes]
        allowed = (tb.EXIT_DISPLAY_TIME_OVER, tb.EXIT_GAVE_WAY, tb.EXIT_GAVE_UP)
        self.assertTrue(all(c in allowed for c in codes), codes)

        spans = icon_spans(self.session.shell.log(launch))
        self.assertTrue(spans, 'no icon was added')
        tb.assert_icons_take_turns(self, spans)
        spans.sort(key=lambda s: s[1]['t'])

        # The copy that began to wait last outlasts every other one and shows its balloon, when
        # it began at least one poll after all of them (the plan's gap, unless a loaded machine
        # started the copies late and close together: then all of them may give up).
        last = processes[-1]
        last_spans = [s for s in spans if s[0] == last['pid']]
        head_start = last['t_start'] - max(p['t_start'] for p in processes[:-1])
        if head_start >= START_POLL_MS:
            self.assertEqual(len(last_spans), 1, "the last copy's balloon was not shown once")
            self.assertEqual(last_spans[0][1]['infotitle'], 'r%dc%02d' % (round_no, COPIES - 1))
            self.assertEqual(last['exit_code'], tb.EXIT_DISPLAY_TIME_OVER)

        # A hand-over: an icon taken down by a copy that gave way, and the next one put up.
        code_of = {p['pid']: p['exit_code'] for p in processes}
        gaps = [a2['t'] - d1['t'] for (pid, _, d1), (_, a2, _) in zip(spans, spans[1:])
                if code_of.get(pid) == tb.EXIT_GAVE_WAY]
        gaps.sort()
        ROUNDS_SEEN.append(
            'stress [%s] round %d seed %d: %d icons, %d hand-overs (older deleted -> newer added: '
            'median %.0f ms, longest %.0f ms), %d gave way, %d gave up; last copy started at %d '
            'ms (%.0f ms after the one before), shown %s' % (
                self.locale, round_no, seed, len(spans), len(gaps),
                gaps[len(gaps) // 2] if gaps else 0, gaps[-1] if gaps else 0,
                codes.count(tb.EXIT_GAVE_WAY), codes.count(tb.EXIT_GAVE_UP), plan[-1][0],
                head_start, '%.0f ms after its start' % (last_spans[0][1]['t'] - last['t_start'])
                if last_spans else 'never'))


def tearDownModule():
    # run.py runs the module once per locale: print each locale's rounds once.
    for line in ROUNDS_SEEN:
        print(line)
    ROUNDS_SEEN.clear()
