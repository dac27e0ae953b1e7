"""Where the cake's parts sit on the screen, shared by the drawings (draw_cake_art.py) and the
layout (art/layouts/cake_layouts.py), so that every picture lands right on the cake.

World space is the 960 x 640 design area, y up. The cake is a round cake on a stand in the middle
of the kitchen; every picture of one category has the same size and is drawn for the same place,
and every target sprite has its anchor in the middle, so a replaced picture keeps its place.
"""

CX = 480  # the cake's middle
TOP_Y = 345  # middle of the cake's top face
RX, RY = 150, 34  # the top (and bottom) face's half axes
SIDE = 140  # height of the cake's side

# cakeUpperPart: the cake itself. Canvas 308 x 216, its top-left corner at (BODY_LEFT, BODY_TOP).
BODY_SIZE = (308, 216)
BODY_LEFT, BODY_TOP = CX - 154, TOP_Y + 38
BODY_AT = (CX, BODY_TOP - BODY_SIZE[1] / 2)

# cream: the icing over the top face, dripping down the side. Canvas 320 x 160.
CREAM_SIZE = (320, 160)
CREAM_LEFT, CREAM_TOP = CX - 160, TOP_Y + 45
CREAM_AT = (CX, CREAM_TOP - CREAM_SIZE[1] / 2)
CREAM_RX, CREAM_RY = 156, 37

# Toppings: 120 x 120, the thing standing on a base 10 units above the canvas's bottom edge, so a
# topping whose node sits BASE_LIFT * scale above a point on the top face stands on that point.
TOPPING_SIZE = 120
BASE_LIFT = TOPPING_SIZE / 2 - 10

# decor2, the big topping in the middle of the top.
DECOR2_AT = (CX, TOP_Y + BASE_LIFT)

# decor3 .. decor8: six small toppings on a ring inside the top's rim, (angle in degrees
# anticlockwise from the right, scale); the ones behind the middle topping are drawn before it.
RING_RX, RING_RY = 118, 25
RING = {
    "decor3": (180, 0.46),
    "decor4": (120, 0.42),
    "decor5": (60, 0.42),
    "decor6": (0, 0.46),
    "decor7": (300, 0.5),
    "decor8": (240, 0.5),
}

# The stand the cake sits on and the table under it (the table is part of the background).
STAND_SIZE = (372, 100)
STAND_LEFT, STAND_TOP = CX - 186, 236
STAND_AT = (CX, STAND_TOP - STAND_SIZE[1] / 2)
PLATE_Y, PLATE_RX, PLATE_RY = 200, 182, 36
TABLE_Y = 150
