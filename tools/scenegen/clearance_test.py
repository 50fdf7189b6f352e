#!/usr/bin/env python3
"""Tests of the generator's rule that no scenery stands on a level's route.

    python3 tools/scenegen/clearance_test.py"""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.dont_write_bytecode = True

import scene_day  # noqa: E402
from sg import clearance, kit  # noqa: E402
from sg.core import Node  # noqa: E402


def built_levels():
    """scene_day up to its checks: the levels, the hills and the placeholders."""
    day = scene_day.Day()
    scene_day.build_scenery(day)
    levels = scene_day.load_levels(day)
    scene_day.place_hills(day, levels)
    scene_day.fill_placeholders(day, levels)
    return day, levels


class Footprints(unittest.TestCase):
    def test_distance_from_a_shape_to_a_stretch_of_route(self):
        road = ((0, 0), (0, 100))
        cases = [  # (shape node, metres from the route; 0 where they meet)
            (Node("Hill", pos=[70, 0, 50], comps=[kit.shape("cone", [100, 30, 100], "hill")]), 20),
            (Node("HillOnIt", pos=[30, 0, 50], comps=[kit.shape("cone", [100, 30, 100], "hill")]), -20),
            (Node("Block", pos=[10, 0, 50], comps=[kit.shape("box", [4, 10, 4], "wall")]), 8),
            (Node("Across", pos=[0, 0, 50], rot=[0, 90, 0], comps=[kit.shape("box", [2, 10, 30], "wall")]), 0),
            (Node("Turned", pos=[10, 0, 50], rot=[0, 90, 0], comps=[kit.shape("box", [2, 10, 30], "wall")]), 0),
            (Node("BeyondTheEnd", pos=[0, 0, 110], comps=[kit.shape("box", [4, 10, 4], "wall")]), 8),
        ]
        for node, want in cases:
            fp = clearance.footprints(node)
            self.assertEqual(len(fp), 1, node.name)
            self.assertAlmostEqual(max(clearance.distance(fp[0], *road), -1e9), want, places=6, msg=node.name)

    def test_only_shapes_within_the_clearance_are_on_the_route(self):
        near = Node("Near", pos=[4, 0, 10], comps=[kit.shape("box", [2, 5, 2], "wall")])  # 3 m off
        far = Node("Far", pos=[20, 0, 10], comps=[kit.shape("box", [2, 5, 2], "wall")])
        hits = clearance.on_route([near, far], [(0, 0), (0, 50)])
        self.assertEqual([(n.name, round(d, 6)) for n, d in hits], [("Near", clearance.ROAD_CLEARANCE - 3)])


class SceneDay(unittest.TestCase):
    def test_every_level_is_clear_of_the_scenery(self):
        day, levels = built_levels()
        scene_day.lint(day, levels)  # raises on a problem

    def test_a_hill_on_any_levels_route_is_refused(self):
        for n in (1, 3, 8):
            day, levels = built_levels()
            lv = levels[n - 1]
            w = lv.route.children[len(lv.route.children) // 2]
            day.env.add(Node("OnTheRoad", pos=[w.pos[0] + 40, 0, w.pos[2]],
                             comps=[kit.shape("cone", [100, 40, 100], "hill", [0, 20, 0])]))
            with self.assertRaises(ValueError) as e:
                scene_day.lint(day, levels)
            self.assertIn(f"level {n}: scenery /Env/OnTheRoad stands on the Route", str(e.exception))


if __name__ == "__main__":
    unittest.main()
