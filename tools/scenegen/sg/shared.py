"""Places two levels share (their markers, riders and road stretch are built once, at scene level).

Region coordinates: x metres right of the region's axis, z along it; the shared stops lie on a
straight stretch of road along +z through (0, z0 - 60) .. (0, z0 + 60), driven on its right lane (x = 2).
A level reaches it by extending its own roads from either end; `lv.shared_stop(STOP9)` gives the
stretch's lane and the stop's distance along it.
"""

# dummy_pos[7]: level 4's drop-off and level 5's stop 2 (region 3).
STOP7 = {"region": 3, "z": 600.0}
# dummy_pos[9], passenger[18] (waiting) and passenger[19] (boarding): level 6's stop 2 and
# level 8's stops 1 and 2 (region 5).
STOP9 = {"region": 5, "z": 300.0}
