#!/usr/bin/env python3
"""The random player's oracle on logs made up for it: what it calls a fault and what not
(tests/scripts/soak_player_test.sh runs it)."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import player  # noqa: E402
import soak  # noqa: E402

WALKED = "".join(f"[Debug]: testserver: on foot at 0.00,{-20 + i:.2f},1.04 health 100\n" for i in range(8))
STOOD = "[Debug]: testserver: on foot at 0.00,-20.00,1.04 health 100\n" * 8


def scenario(provokes=(), quits=False, flags=()):
    move = player.Move("walk", 10, [[0, "key", "W", 5]], list(provokes))
    return player.Scenario(1, "640x360", list(flags), [move], quits)


class Oracle(unittest.TestCase):
    def judged(self, client="", server_before="", walk=WALKED, server_after="", status=0, hang=None, scene=None,
               offsets=None, marks=()):
        folder = tempfile.mkdtemp(prefix="soak-oracle.")
        with open(os.path.join(folder, "client.log"), "w", encoding="utf-8") as f:
            f.write(client)
        server = server_before + walk + server_after
        with open(os.path.join(folder, "server.log"), "w", encoding="utf-8") as f:
            f.write(server)
        run = soak.Run()
        run.folder = folder
        run.status = status
        run.hang = hang
        run.frames = 1000
        start = len(server_before.encode("utf-8"))
        run.walk = (start, start + len(walk.encode("utf-8")))
        run.offsets = offsets or [(1000, len(server.encode("utf-8")))]
        run.marks = list(marks)
        return [f.signature() for f in soak.judge(run, scene or scenario())]

    def test_a_clean_run_passes(self):
        self.assertEqual(self.judged(client="client: ran 900 frames; in the game.\n"), [])

    def test_sanitizer_reports_name_the_games_first_frame(self):
        report = ("/x/src/a.cpp:3:5: runtime error: member call on address 0x6070000b2ba0 which does not point to an "
                  "object of type 'CTaskSimpleSwim'\n"
                  f"    #0 0x41fa370 in CTaskSimpleSwim::ProcessPed(CPed*) {soak.ROOT}/src/peds/tasks/TaskSimpleSwim.cpp:206:5\n")
        faults = self.judged(client=report, status=1)
        self.assertEqual(len(faults), 1)
        self.assertIn("sanitizer: runtime error: member call on address N", faults[0])
        self.assertIn("CTaskSimpleSwim::ProcessPed(CPed*) src/peds/tasks/TaskSimpleSwim.cpp", faults[0])
        use_after_free = ("==1==ERROR: AddressSanitizer: heap-use-after-free on address 0x1\n"
                          f"    #0 0x1 in CPed::Die() {soak.ROOT}/src/peds/Ped.cpp:10:2\n")
        self.assertEqual(self.judged(client=use_after_free, status=1),
                         ["sanitizer: ERROR: AddressSanitizer: heap-use-after-free in CPed::Die() src/peds/Ped.cpp"])

    def test_a_signal_a_failure_and_a_hang(self):
        self.assertEqual(self.judged(status=-11), ["crash: SIGSEGV"])
        self.assertEqual(self.judged(status=1, client="client: --input s.txt line 4: waited 1800 frames\n"),
                         ["exit: exit code 1"])
        self.assertEqual(self.judged(hang=12.5), ["hang: in the game"])

    def test_leaks_fail_only_past_the_bound(self):
        small = "SUMMARY: AddressSanitizer: 132816 byte(s) leaked in 4299 allocation(s).\n"
        self.assertEqual(self.judged(client=small, status=1), [])
        large = f"SUMMARY: AddressSanitizer: {soak.LEAK_BOUND + 1} byte(s) leaked in 9 allocation(s).\n"
        self.assertEqual(self.judged(client=large, status=1), ["leak: over the bound"])

    def test_the_walk_must_reach_five_metres_on_foot(self):
        self.assertEqual(self.judged(walk=STOOD), ["control: the walk did not reach 5 m"])
        driving = "[Debug]: testserver: driver of vehicle 1 at 0.00,-20.00,1.00 health 100\n" * 8
        self.assertEqual(self.judged(walk=driving), ["control: no on-foot record while walking"])
        self.assertEqual(self.judged(walk=STOOD, scene=scenario(quits=True)), [], "a run that quit has no walk")

    def test_a_player_at_health_0_dies_within_10_s(self):
        zero = "[Debug]: testserver: driver of vehicle 1 at 0.00,-20.00,1.00 health 0\n"
        before = zero * 20
        size = len(before.encode("utf-8"))
        stuck = self.judged(server_before=before, offsets=[(100, 100), (500, size), (1000, size + 10000)])
        self.assertEqual(stuck, ["control: health 0 and no death for 10 s, in a move 'before the first move'"])
        two = player.Scenario(1, "640x360", [], [player.Move("walk", 10, []), player.Move("fall", 10, [])])
        named = self.judged(server_before=before, offsets=[(100, 100), (500, size), (1000, size + 10000)], scene=two,
                            marks=[("m0", 10, 0.0), ("m1", 90, 1.0)])
        self.assertEqual(named, ["control: health 0 and no death for 10 s, in a move 'fall'"], "the move it began in")
        died = zero * 10 + "[Debug]: testserver: player died of 53, killer 65535\n" + zero * 10
        self.assertEqual(self.judged(server_before=died, offsets=[(100, 10), (300, 400), (500, 10 ** 6)]), [],
                         "a death ends the count")

    def test_error_lines_need_a_move_that_provokes_them(self):
        line = "[Error]: net game: RPC_SET_HEALTH: health of 1e+30 outside -100000 to 100000; refused\n"
        self.assertEqual(self.judged(client=line),
                         ["error-line: client: [Error]: net game: RPC_SET_HEALTH: health of N outside N to N; refused"])
        self.assertEqual(self.judged(client=line, scene=scenario([player.REFUSED_CALL])), [])
        self.assertEqual(self.judged(server_after="[Error]: testserver: live feed: line 1: bad\n"),
                         ["error-line: server: [Error]: testserver: live feed: line N: bad"])
        full = "[Error]: net game: the vehicle pool is full; vehicle 599 not made (10 times)\n"
        self.assertEqual(self.judged(client=full, scene=scenario(flags=["--full-server"])), [])
        self.assertEqual(len(self.judged(client=full)), 1)


if __name__ == "__main__":
    unittest.main()
