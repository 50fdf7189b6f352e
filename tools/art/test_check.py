#!/usr/bin/env python3
"""Tests of the model checks themselves: that they catch what they are there to catch.

    python3 tools/art/test_check.py [MODELS_DIR]

Each test takes a committed model, spoils one thing in a copy (renames a node, drops a clip,
moves a wheel, lifts a rider's feet, nudges a vertex) and expects check.py to say so; and a
copy whose numbers differ only in their last bits must still count as the same model.
"""
import json
import os
import struct
import sys
import tempfile
import unittest

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)

import catalogue  # noqa: E402
import check  # noqa: E402
import glb  # noqa: E402

MODELS = os.path.normpath(os.path.join(here, "..", "..", "assets", "models"))


def pack(j, binary):
    """A glTF binary file from its JSON and buffer."""
    js = json.dumps(j, separators=(",", ":")).encode("utf-8")
    js += b" " * (-len(js) % 4)
    binary += b"\0" * (-len(binary) % 4)
    total = 12 + 8 + len(js) + 8 + len(binary)
    return (struct.pack("<III", glb.GLB_MAGIC, 2, total) + struct.pack("<II", len(js), glb.JSON_CHUNK) + js +
            struct.pack("<II", len(binary), glb.BIN_CHUNK) + binary)


class Spoiled(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()

    def tearDown(self):
        self.tmp.cleanup()

    def load(self, name):
        g = glb.Glb.read(os.path.join(MODELS, name + ".glb"))
        return json.loads(json.dumps(g.json)), bytearray(g.bin)

    def write(self, name, j, binary):
        path = os.path.join(self.tmp.name, name + ".glb")
        with open(path, "wb") as f:
            f.write(pack(j, bytes(binary)))
        return path

    def errors(self, name, j, binary):
        return check.check_model(name, catalogue.MODELS[name], self.write(name, j, binary))[0]

    def test_the_committed_bus_passes(self):
        j, b = self.load("bus_city")
        self.assertEqual(self.errors("bus_city", j, b), [])

    def test_a_renamed_wheel_is_missed(self):
        j, b = self.load("bus_city")
        next(n for n in j["nodes"] if n["name"] == "wheel_fl")["name"] = "WheelFL"
        self.assertTrue(any("missing node(s) wheel_fl" in e for e in self.errors("bus_city", j, b)))

    def test_a_dropped_clip_is_missed(self):
        j, b = self.load("rider_woman")
        j["animations"] = [a for a in j["animations"] if a["name"] != "step_up"]
        self.assertTrue(any("missing clip(s) step_up" in e for e in self.errors("rider_woman", j, b)))

    def test_a_wheel_off_the_ground_is_caught(self):
        j, b = self.load("car_sedan")
        steer = next(n for n in j["nodes"] if n["name"] == "steer_fl")
        steer["translation"][1] += 0.2
        self.assertTrue(any("wheel_fl has its centre" in e for e in self.errors("car_sedan", j, b)))

    def test_a_rider_whose_walk_floats_is_caught(self):
        j, b = self.load("rider_man")
        names = [n["name"] for n in j["nodes"]]
        walk = next(a for a in j["animations"] if a["name"] == "walk")
        for ch in walk["channels"]:
            if names[ch["target"]["node"]] == "hips" and ch["target"]["path"] == "translation":
                acc = j["accessors"][walk["samplers"][ch["sampler"]]["output"]]
                view = j["bufferViews"][acc["bufferView"]]
                base = view.get("byteOffset", 0) + acc.get("byteOffset", 0)
                for i in range(acc["count"]):
                    # raise the hips 0.2 m: the feet follow them off the ground
                    at = base + i * 12 + 4
                    y = struct.unpack_from("<f", b, at)[0]
                    struct.pack_into("<f", b, at, y + 0.2)
        errs = self.errors("rider_man", j, b)
        self.assertTrue(any("walking, its lower foot leaves the ground" in e for e in errs), errs)

    def test_a_model_off_its_origin_is_caught(self):
        j, b = self.load("bench")
        j["nodes"][j["scenes"][0]["nodes"][0]]["translation"] = [3.0, 0.0, 0.0]
        errs = self.errors("bench", j, b)
        self.assertTrue(any("root node has a translation" in e for e in errs))
        self.assertTrue(any("footprint's centre" in e for e in errs))

    def test_too_many_triangles_are_caught(self):
        j, b = self.load("bollard")
        entry = dict(catalogue.MODELS["bollard"], budget=10)
        errs = check.check_model("bollard", entry, self.write("bollard", j, b))[0]
        self.assertTrue(any("over its budget" in e for e in errs))

    def test_a_lamp_that_does_not_glow_is_caught(self):
        j, b = self.load("bus_city")
        next(m for m in j["materials"] if m["name"] == "lamp_head").pop("emissiveFactor")
        self.assertTrue(any("lamp_head should be emissive" in e for e in self.errors("bus_city", j, b)))

    def test_last_bits_do_not_count_but_a_moved_vertex_does(self):
        j, b = self.load("traffic_cone")
        a = self.write("traffic_cone", j, b)
        prim = j["meshes"][0]["primitives"][0]
        acc = j["accessors"][prim["attributes"]["POSITION"]]
        view = j["bufferViews"][acc["bufferView"]]
        at = view.get("byteOffset", 0) + acc.get("byteOffset", 0)
        x = struct.unpack_from("<f", b, at)[0]
        nudged = bytearray(b)
        struct.pack_into("<f", nudged, at, x * (1 + 2e-7))
        path = os.path.join(self.tmp.name, "nudged.glb")
        with open(path, "wb") as f:
            f.write(pack(j, bytes(nudged)))
        self.assertIsNone(check.same_model(a, path))
        struct.pack_into("<f", nudged, at, x + 0.01)
        with open(path, "wb") as f:
            f.write(pack(j, bytes(nudged)))
        self.assertIn("accessor", check.same_model(a, path) or "")


if __name__ == "__main__":
    if len(sys.argv) > 1 and not sys.argv[1].startswith("-"):
        MODELS = sys.argv.pop(1)
    unittest.main()
