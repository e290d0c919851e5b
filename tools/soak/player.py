"""The random player: from a seed, a scenario of moves a player makes (keys, taps, text for
the input script, docs/input-script.md) and calls the server makes (feed lines for the test
server, docs/test-server.md), weighted so that the dangerous pairs come often.

A scenario is the test server's flags (the set-up: spawn, vehicles, a weapon, a crowd, a
full server) and a list of moves. A move is a list of steps at frames after the move began:
("key", NAME, FRAMES), ("tap", X, Y, FRAMES), ("drag", X, Y, TOX, TOY, FRAMES),
("mouse", NAME, FRAMES), ("text", TEXT), ("server", [FEED LINE, ...]) or ("quit",), and a
length in frames; moves follow one another. Each move names the error lines it may provoke
(regular expressions over the log lines) and the dangerous pair it stages, if any. The same
seed gives the same scenario on every machine (random.Random, no clock).
"""

import json
import math
import os
import random

import calls as c

# ---- the sample world (docs/sample-world.md) ----

# Open ground: the town's square and streets (the blocks stand at -100, 0 and 100, 70 wide,
# the square in the middle is open).
OPEN_PLACES = [(0.0, -20.0), (0.0, 10.0), (-15.0, -5.0), (20.0, 20.0), (-50.0, 0.0), (50.0, -40.0),
               (0.0, 50.0), (-50.0, -60.0), (50.0, 50.0), (0.0, -50.0)]
SEA_EDGE_X = 198.0  # the town's ground ends at x 200, the sea (water at -0.5) lies east of it
SEA = (250.0, 0.0)
LOW_WALL = (-28.0, -31.0)  # a garden wall low enough to climb, along x, at y -31
CARS = [400, 402, 411, 423, 444, 401]
BIKES = [461, 522]
QUAD = 471
BOATS = [453, 430, 454]
HELIS = [487, 447, 425]
PLANE = 464
TRACTOR, TRAILER = 403, 435
SKINS = [20, 100, 280]
# The sample's weapon table (DATA/WEAPON.DAT): nightstick, grenade, pistol, shotgun, micro uzi,
# M4, sniper rifle, rocket launcher, flame thrower, camera, chainsaw.
WEAPONS = [3, 16, 22, 25, 28, 31, 34, 35, 37, 43, 9]
# The weapons of the table the sample has no model for (its model column -1): giving one is
# refused with a line.
NO_MODEL_WEAPONS = {16, 37}
# Error lines a call may provoke, by what it does (the net game's own refusals).
REFUSED_CALL = r"\[Error\]: net game: RPC_\w+: "
NO_WEAPON_MODEL = r"\[Error\]: net game: weapon \d+ has no model"
# A passenger seat a bike without a pillion lacks: the client ignores the call with this line.
NO_SUCH_SEAT = r"\[Error\]: net game: RPC_PUT_IN_VEHICLE: seat \d+ beyond the \d+ of vehicle \d+"
CHAT_TEXTS = ["Привет всем!", "как дела?", "🔥🚗 погнали 🎉", "/help", "/me смеётся", "Ёжик в тумане, ЪЫЬ",
              "👨‍👩‍👧‍👦 семья", "x" * 140, "Тест 123 !@#$%^&*()", "ок"]


class Move:
    def __init__(self, name, length, steps, provokes=(), pair=None):
        self.name = name
        self.length = length
        self.steps = steps
        self.provokes = list(provokes)
        self.pair = pair

    def to_json(self):
        return {"name": self.name, "length": self.length, "steps": self.steps, "provokes": self.provokes,
                "pair": self.pair}

    @staticmethod
    def from_json(data):
        return Move(data["name"], data["length"], [list(s) for s in data["steps"]], data["provokes"], data["pair"])


class Scenario:
    def __init__(self, seed, size, flags, moves, quits=False):
        self.seed = seed
        self.size = size
        self.flags = flags
        self.moves = moves
        self.quits = quits  # the last move quits: no check of control after it

    def to_json(self):
        return {"seed": self.seed, "size": self.size, "flags": self.flags, "quits": self.quits,
                "moves": [m.to_json() for m in self.moves]}

    @staticmethod
    def from_json(data):
        return Scenario(data["seed"], data["size"], data["flags"], [Move.from_json(m) for m in data["moves"]],
                        data.get("quits", False))

    def with_moves(self, moves):
        return Scenario(self.seed, self.size, list(self.flags), moves,
                        bool(moves) and any(s[0] == "quit" for s in moves[-1].steps))

    def pairs(self):
        return sorted({m.pair for m in self.moves if m.pair})


# ---- the touch layout ----

def touch_centres(layout_path, width, height):
    """Where each control of the shipped touch layout sits at this window size: 640 x 480
    units measured from the anchored edges, scaled by the window's height (docs/touch-controls.md)."""
    with open(layout_path, encoding="utf-8") as f:
        config = json.load(f)["config"]
    scale = height / 480.0
    centres = {}
    for e in config:
        w, h = e["width"] * scale, e["height"] * scale
        left = width - e["x"] * scale if e.get("anchorX") == "right" else e["x"] * scale
        top = height - e["y"] * scale if e.get("anchorY") == "bottom" else e["y"] * scale
        centres[e["name"]] = (int(left + w / 2), int(top + h / 2))
    return centres


# ---- the player ----

class Player:
    """Draws one scenario. Keeps a rough idea of where the player is and what the server
    made, so that moves refer to vehicles that exist and places that fit them."""

    def __init__(self, seed, size, touch, moves_wanted=None, leave_out=()):
        self.rng = random.Random(seed)
        self.seed = seed
        self.size = size
        self.width, self.height = (int(v) for v in size.split("x"))
        self.touch = touch
        self.next_vehicle = 1
        self.vehicles = {}  # id: model
        self.seated = None  # the vehicle the player was last put into
        self.next_object = 1
        self.next_ped = 1
        self.next_pickup = 1
        self.next_dialog = 100
        self.screens_opened = set()
        self.moves_wanted = moves_wanted
        self.leave_out = set(leave_out)

    # -- helpers --

    def pick(self, items):
        return items[self.rng.randrange(len(items))]

    def chance(self, p):
        return self.rng.random() < p

    def frames(self, low, high):
        return self.rng.randint(low, high)

    def inside(self, x, y):
        """A point of the game view, moved onto it when a draw left it."""
        return min(max(int(x), 0), self.width - 1), min(max(int(y), 0), self.height - 1)

    def new_vehicle(self, model):
        vid = self.next_vehicle
        self.next_vehicle += 1
        self.vehicles[vid] = model
        return vid

    def place(self):
        x, y = self.pick(OPEN_PLACES)
        return x + self.rng.uniform(-4, 4), y + self.rng.uniform(-4, 4)

    def teleport(self, x, y, z=1.0, heading=None):
        lines = [c.remove_from_vehicle(), c.set_position(x, y, z)]
        if heading is not None:
            lines.append(c.set_facing(heading))
        self.seated = None
        return lines

    def a_death(self, x=None, y=None, z=None):
        """One way the server ends the player's life now."""
        kind = self.rng.randrange(3)
        if kind == 0 or x is None:
            return [c.set_health(0.0)]
        if kind == 1:
            return [c.explosion(x, y, z, self.pick([0, 1, 2, 6, 7, 10, 11]), self.pick([-1.0, 2.0, 8.0]))]
        return [c.set_health(self.rng.uniform(0.5, 5.0)), c.explosion(x, y, z, 11, 2.0)]

    def any_vehicle_model(self):
        return self.pick(CARS + BIKES + [QUAD] + HELIS + [PLANE, TRACTOR])

    # -- the dangerous pairs --

    def dive_until_drowned(self):
        """Walk into the sea and hold the dive button until the breath runs out."""
        y = self.rng.uniform(-60, 60)
        steps = [[0, "server", self.teleport(SEA_EDGE_X, y, 1.0, 270.0)]]
        walk = self.frames(200, 260)
        steps.append([20, "key", "W", walk])
        hold = self.frames(1100, 1700)
        dive = self.touch["dive"]
        steps.append([20 + walk, "tap", dive[0], dive[1], hold])
        provokes = []
        if self.chance(0.3):
            at = 20 + walk + self.frames(30, hold)
            steps.append([at, "server", self.pick([self.a_death(SEA_EDGE_X + 8, y, -3.0),
                                                   [c.set_position(SEA_EDGE_X - 10, y, 1.0)],
                                                   [c.give_weapon(self.pick(sorted(set(WEAPONS) - NO_MODEL_WEAPONS)), 50)],
                                                   [c.set_health(self.rng.uniform(1, 20))]])])
        if self.chance(0.3):
            steps.append([20 + walk + self.frames(30, hold), "key", self.pick(["Space", "F", "Ctrl", "C", "Shift"]),
                          self.frames(3, 60)])
        return Move("dive until drowned", 20 + walk + hold + 90, steps, provokes, "death in a dive")

    def fall(self):
        x, y = self.place()
        height = self.rng.uniform(20, 90)
        steps = []
        if self.chance(0.5):
            steps.append([0, "server", [c.set_health(self.rng.uniform(1, 30))]])
        steps.append([1, "server", self.teleport(x, y, height)])
        if self.chance(0.6):
            steps.append([self.frames(5, 60), "server", self.a_death(x, y, height - 5)])
        if self.chance(0.4):
            steps.append([self.frames(2, 40), "key", self.pick(["W", "Space", "F", "C"]), self.frames(3, 40)])
        return Move("fall", 240, steps, [], "death in a fall")

    def climb(self):
        x = LOW_WALL[0] + self.rng.uniform(-3, 3)
        steps = [[0, "server", self.teleport(x, LOW_WALL[1] + 1.4, 1.0, 180.0)],
                 [15, "key", "W", self.frames(30, 90)], [self.frames(16, 30), "key", "Space", self.frames(3, 10)]]
        at = self.frames(25, 80)
        what = self.rng.randrange(4)
        if what == 0:
            steps.append([at, "server", self.a_death(x, LOW_WALL[1], 1.0)])
        elif what == 1:
            vid = self.new_vehicle(self.pick(CARS + BIKES))
            steps.append([at - 10, "server", [c.vehicle_create(vid, self.vehicles[vid], x + 4, LOW_WALL[1] + 4, 1.0, 0)]])
            steps.append([at, "server", [c.put_in_vehicle(vid, 0)]])
            self.seated = vid
        elif what == 2:
            steps.append([at, "server", [c.set_position(x, LOW_WALL[1] + 6, 1.0)]])
        else:
            steps.append([at, "key", "F", 3])
        return Move("climb the wall", 200, steps, [], "death in a climb" if what == 0 else "climb interrupted")

    def enter_vehicle_and_something(self):
        """Press the enter key at a vehicle the server made, and meanwhile the server acts."""
        x, y = self.place()
        model = self.pick(CARS * 2 + BIKES + [QUAD, PLANE, TRACTOR] + HELIS)
        vid = self.new_vehicle(model)
        steps = [[0, "server", self.teleport(x, y, 1.0, 0.0)],
                 [5, "server", [c.vehicle_create(vid, model, x + 2.5, y + 0.5, 1.0, 0.0)]]]
        press = self.frames(25, 45)
        if self.chance(0.3):
            centre = self.touch["entercar"]
            steps.append([press, "tap", centre[0], centre[1], 3])
        else:
            steps.append([press, "key", self.pick(["F", "Return"]), 3])
        at = press + self.frames(3, 110)
        what = self.rng.randrange(7)
        provokes = []
        if what == 0:
            steps.append([at, "server", self.a_death(x + 2.5, y, 1.0)])
            pair = "death entering a vehicle"
        elif what == 1:
            steps.append([at, "server", [c.vehicle_destroy(vid)]])
            self.vehicles.pop(vid, None)
            pair = "vehicle destroyed while entering it"
        elif what == 2:
            steps.append([at, "server", [c.vehicle_health(vid, 0.0)]])
            pair = "vehicle blown up while entering it"
        elif what == 3:
            steps.append([at, "server", [c.explosion(x + 2.5, y + 0.5, 1.0, 1, 6.0)]])
            pair = "vehicle blown up while entering it"
        elif what == 4:
            other = self.new_vehicle(self.pick(BIKES + CARS))
            steps.append([at - 2, "server", [c.vehicle_create(other, self.vehicles[other], x - 3, y, 1.0, 90.0)]])
            steps.append([at, "server", [c.put_in_vehicle(other, self.rng.randrange(2))]])
            pair = "reseated while entering"
            vid = other
        elif what == 5:
            steps.append([at, "server", [c.remove_from_vehicle()]])
            pair = "taken out while entering"
        else:
            steps.append([at, "server", [c.set_position(x - 10, y, 1.0)]])
            pair = "moved while entering"
        if self.chance(0.5):
            steps.append([at + self.frames(10, 90), "key", self.pick(["W", "F", "S", "Space"]), self.frames(10, 90)])
        self.seated = vid if vid in self.vehicles else None
        return Move("enter a vehicle", at + 150, steps, provokes, pair)

    def seat_and_drive(self, model=None):
        """The server seats the player (call 70) in a vehicle it made; he drives off."""
        if model is None:
            model = self.pick(CARS + BIKES + [QUAD, TRACTOR] + HELIS + [PLANE] + BOATS)
        vid = self.new_vehicle(model)
        if model in BOATS:
            x, y = SEA[0] + self.rng.uniform(-20, 20), SEA[1] + self.rng.uniform(-40, 40)
            z = 0.0
        else:
            x, y = self.place()
            z = 1.0
        steps = [[0, "server", self.teleport(x - 3, y, 1.0 if z else 3.0)],
                 [3, "server", [c.vehicle_create(vid, model, x, y, z, self.rng.uniform(0, 360))]],
                 [self.frames(6, 40), "server", [c.put_in_vehicle(vid, 0 if self.chance(0.85) else 1)]]]
        if model == TRACTOR and self.chance(0.6):
            trailer = self.new_vehicle(TRAILER)
            steps.append([45, "server", [c.vehicle_create(trailer, TRAILER, x, y - 9, 1.0, 0.0),
                                         c.attach_trailer(trailer, vid)]])
        drive_at = 60
        steps.append([drive_at, "key", self.pick(["W", "W", "Up", "S"]), self.frames(60, 300)])
        if self.chance(0.6):
            steps.append([drive_at + self.frames(10, 100), "key", self.pick(["A", "D", "Left", "Right"]),
                          self.frames(10, 80)])
        self.seated = vid
        return vid, x, y, z, steps, drive_at

    def destroyed_while_driving(self):
        vid, x, y, z, steps, drive_at = self.seat_and_drive()
        at = drive_at + self.frames(20, 250)
        what = self.rng.randrange(4)
        if what == 0:
            steps.append([at, "server", [c.vehicle_destroy(vid)]])
            self.vehicles.pop(vid, None)
        elif what == 1:
            steps.append([at, "server", [c.vehicle_health(vid, self.pick([0.0, 100.0, 249.0]))]])
        elif what == 2:
            steps.append([at, "server", [c.explosion(x, y, z, self.pick([1, 2, 10]), 10.0)]])
        else:
            steps.append([at, "server", [c.vehicle_position(vid, x + 30, y, 30.0)]])
        if self.chance(0.5):
            steps.append([at + self.frames(5, 60), "key", self.pick(["F", "W", "V", "R"]), self.frames(3, 60)])
        self.seated = None if what == 0 else vid
        return Move("vehicle destroyed while driving", at + 240, steps, [], "vehicle destroyed while driving it")

    def health_zero_at_the_wheel(self):
        vid, x, y, z, steps, drive_at = self.seat_and_drive()
        at = drive_at + self.frames(10, 200)
        steps.append([at, "server", [c.set_health(0.0)] if self.chance(0.7) else self.a_death(x, y, z)])
        if self.chance(0.6):
            steps.append([at + self.frames(10, 120), "key", self.pick(["F", "W", "Space"]), self.frames(3, 90)])
        return Move("health 0 at the wheel", at + 300, steps, [], "health 0 at the wheel")

    def screen_while_driving(self):
        vid, x, y, z, steps, drive_at = self.seat_and_drive()
        at = drive_at + self.frames(10, 150)
        lines, provokes = self.a_screen()
        steps.append([at, "server", lines])
        for _ in range(self.rng.randrange(4)):
            steps.append([at + self.frames(5, 120)] + self.a_tap())
        if self.chance(0.5):
            steps.append([at + self.frames(5, 120), "key", self.pick(["W", "F", "T", "Return", "Escape"]),
                          self.frames(3, 40)])
        close = at + self.frames(30, 200)
        steps.append([close, "server", self.close_screens()])
        return Move("a screen opened while driving", close + 60, steps, provokes, "screen opened while driving")

    def reseat_into_a_bike(self):
        """The server seats the player on a bike with call 70: from foot, from a car, while entering,
        or while dying."""
        x, y = self.place()
        bike = self.new_vehicle(self.pick(BIKES))
        steps = [[0, "server", self.teleport(x, y, 1.0, 0.0)],
                 [3, "server", [c.vehicle_create(bike, self.vehicles[bike], x + 3, y + 3, 1.0, self.rng.uniform(0, 360))]]]
        how = self.rng.randrange(4)
        at = self.frames(10, 60)
        if how == 1:
            car = self.new_vehicle(self.pick(CARS))
            steps.append([4, "server", [c.vehicle_create(car, self.vehicles[car], x - 3, y, 1.0, 0.0),
                                        c.put_in_vehicle(car, 0)]])
            at += 40
        elif how == 2:
            car = self.new_vehicle(self.pick(CARS))
            steps.append([4, "server", [c.vehicle_create(car, self.vehicles[car], x + 2.5, y, 1.0, 0.0)]])
            steps.append([20, "key", "F", 3])
            at = 20 + self.frames(5, 60)
        elif how == 3:
            # Dying already, after the bike is made.
            steps.append([max(4, at - self.frames(1, 30)), "server", [c.set_health(0.0)]])
        seat = 0 if self.chance(0.8) else 1
        steps.append([at, "server", [c.put_in_vehicle(bike, seat)]])
        steps.append([at + self.frames(20, 60), "key", "W", self.frames(100, 300)])
        if self.chance(0.5):
            steps.append([at + self.frames(60, 200), "key", self.pick(["A", "D"]), self.frames(10, 60)])
        self.seated = bike
        return Move("seated on a bike by call 70", at + 380, steps, [NO_SUCH_SEAT] if seat else [],
                    "reseat into a bike by call 70")

    def keys_held_while_the_chat_opens(self):
        held = self.rng.sample(["W", "A", "S", "D", "Shift", "Space", "C", "Ctrl", "Q", "E"], self.rng.randint(2, 4))
        hold = self.frames(60, 240)
        steps = [[0, "key", key, hold + self.frames(-30, 30)] for key in held]
        opened = self.frames(5, hold - 10)
        steps.append([opened, "key", "T", 3])
        steps.append([opened + 6, "text", self.pick(CHAT_TEXTS)])
        steps.append([opened + self.frames(10, 120), "key", self.pick(["Return", "Return", "Backspace"]), 3])
        if steps[-1][2] == "Backspace":
            steps.append([opened + 130, "key", "Return", 3])
        return Move("keys held while the chat opens", max(hold + 40, opened + 160), steps, [], "keys held while the chat opens")

    # -- moves of every day --

    def walk(self):
        steps = []
        for _ in range(self.rng.randint(1, 3)):
            steps.append([self.frames(0, 30), "key", self.pick(["W", "W", "A", "S", "D", "Up", "Left", "Right", "Down"]),
                          self.frames(10, 150)])
        if self.chance(0.4):
            steps.append([self.frames(0, 30), "key", "Shift", self.frames(20, 120)])
        if self.chance(0.3):
            steps.append([self.frames(5, 60), "key", self.pick(["Space", "C"]), self.frames(3, 30)])
        if self.chance(0.3):
            move = self.touch["move"]
            steps.append([self.frames(0, 40), "drag", move[0], move[1],
                          *self.inside(move[0] + self.rng.randint(-60, 60), move[1] + self.rng.randint(-60, 60)),
                          self.frames(5, 40)])
        return Move("walk", 170, steps)

    def look_about(self):
        steps = []
        for _ in range(self.rng.randint(1, 3)):
            x0, y0 = self.rng.randint(self.width // 2, self.width - 20), self.rng.randint(40, self.height - 40)
            steps.append([self.frames(0, 40), "drag", x0, y0,
                          *self.inside(x0 + self.rng.randint(-200, 200), y0 + self.rng.randint(-80, 80)),
                          self.frames(3, 30)])
        if self.chance(0.5):
            steps.append([self.frames(0, 60), "key", self.pick(["V", "Home", "Q", "E", "Keypad1", "CapsLock"]),
                          self.frames(3, 60)])
        return Move("look about", 90, steps)

    def weapons(self):
        weapon = self.pick(WEAPONS)
        provokes = [NO_WEAPON_MODEL] if weapon in NO_MODEL_WEAPONS else []
        lines = [c.give_weapon(weapon, self.rng.randint(1, 500))]
        if self.chance(0.1):
            lines.append(c.give_weapon(24, 50))  # the sample has no model for it: refused with a line
            provokes.append(NO_WEAPON_MODEL)
        if self.chance(0.3):
            lines.append(c.set_armed_weapon(weapon))
        steps = [[0, "server", lines]]
        if self.chance(0.5):
            steps.append([self.frames(5, 40), "key", "Delete", self.frames(20, 120)])
        steps.append([self.frames(10, 60), "key", self.pick(["Ctrl", "Keypad0"]), self.frames(3, 90)])
        if self.chance(0.3):
            steps.append([self.frames(20, 100), "key", self.pick(["KeypadEnter", "KeypadPeriod"]), 3])
        if self.chance(0.3):
            gun = self.touch[self.pick(["gun", "aim_melee_gun"])]
            steps.append([self.frames(20, 100), "tap", gun[0], gun[1], self.frames(3, 40)])
        if self.chance(0.2):
            steps.append([self.frames(60, 140), "server", [c.reset_weapons()]])
        return Move("fire a weapon", 170, steps, provokes)

    def melee(self):
        steps = [[0, "server", [c.reset_weapons()] if self.chance(0.5) else [c.give_weapon(3, 1)]]]
        x, y = self.place()
        pid = self.next_ped
        self.next_ped += 1
        steps.append([2, "server", self.teleport(x, y, 1.0, 0.0) + [c.ped_create(pid, self.pick(SKINS), x, y + 1.0, 1.0, 180.0, 100.0)]])
        for _ in range(self.rng.randint(1, 4)):
            steps.append([self.frames(10, 120), "key", self.pick(["Ctrl", "Keypad0", "Ctrl"]), self.frames(3, 20)])
        if self.chance(0.5):
            steps.append([self.frames(60, 150), "server", [c.ped_destroy(pid)]])
        return Move("melee a ped", 170, steps)

    def enter_and_leave(self):
        x, y = self.place()
        model = self.any_vehicle_model()
        vid = self.new_vehicle(model)
        steps = [[0, "server", self.teleport(x, y, 1.0, 0.0) + [c.vehicle_create(vid, model, x + 2.5, y, 1.0, 0.0)]],
                 [30, "key", self.pick(["F", "Return"]), 3], [self.frames(120, 200), "key", "W", self.frames(10, 120)],
                 [self.frames(200, 330), "key", "F", 3]]
        return Move("enter and leave a vehicle", 380, steps)

    def drive_about(self):
        model = self.pick(CARS + BIKES + [QUAD] + BOATS + HELIS + [PLANE, TRACTOR])
        vid, x, y, z, steps, drive_at = self.seat_and_drive(model)
        for _ in range(self.rng.randint(1, 4)):
            steps.append([drive_at + self.frames(0, 250), "key",
                          self.pick(["W", "S", "A", "D", "Space", "V", "R", "Q", "E", "Shift", "Ctrl", "Keypad8", "Keypad2"]),
                          self.frames(3, 120)])
        if self.chance(0.3):
            steps.append([drive_at + self.frames(100, 280), "key", "F", 3])
        if self.chance(0.2):
            steps.append([drive_at + self.frames(50, 250), "server", [c.vehicle_velocity(*[self.rng.uniform(-1, 1) for _ in range(3)])]])
        return Move("drive", drive_at + 330, steps)

    def crash(self):
        """Drive a car at full speed into a block's wall."""
        model = self.pick(CARS + BIKES + [QUAD])
        vid = self.new_vehicle(model)
        steps = [[0, "server", self.teleport(-20, -20, 1.0)],
                 [3, "server", [c.vehicle_create(vid, model, -20.0, 0.0, 1.0, 0.0)]],
                 [10, "server", [c.put_in_vehicle(vid, 0)]],
                 [40, "key", "W", self.frames(150, 300)]]
        if self.chance(0.3):
            steps.append([self.frames(60, 200), "server", [c.vehicle_health(vid, self.rng.uniform(200, 300))]])
        self.seated = vid
        return Move("crash into a wall", 400, steps)

    def chat(self):
        steps = [[0, "key", "T", 3], [6, "text", self.pick(CHAT_TEXTS)]]
        if self.chance(0.3):
            chat = self.touch["chat"]
            steps = [[0, "tap", chat[0], chat[1], 3], [8, "text", self.pick(CHAT_TEXTS)]]
        steps.append([self.frames(15, 90), "key", "Return", 3])
        return Move("chat", 110, steps)

    def taps(self):
        steps = [[self.frames(0, 60)] + self.a_tap() for _ in range(self.rng.randint(1, 5))]
        return Move("taps", 90, steps)

    def a_tap(self):
        if self.chance(0.4):
            name = self.pick(sorted(self.touch))
            x, y = self.touch[name]
        else:
            x, y = self.rng.randint(0, self.width - 1), self.rng.randint(0, self.height - 1)
        return ["tap", x, y, self.frames(2, 20)]

    def a_screen(self):
        """A screen the server opens: valid or hostile JSON, or a server dialog."""
        if self.chance(0.35):
            line = self.a_dialog()
            # A title over the 163 bytes the client reads shifts the fields after it: the call
            # is refused with a line.
            title = line.split("|")[2]
            return [line], [REFUSED_CALL] if len(title.encode("cp1251")) > 163 else []
        screen, json_text = self.pick(SCREENS)
        provokes = []
        if self.chance(0.35):
            json_text = hostile(self.rng, json_text)
            provokes.append(r"\[Error\]: .*(JSON|json|screen|GUI)")
        self.screens_opened.add(screen)
        return [c.screen(screen, json_text)], provokes

    def a_dialog(self):
        style = self.pick([0, 1, 2, 3, 4, 5, 0, 2, 9])
        did = self.next_dialog
        self.next_dialog += 1
        bodies = ["Добро пожаловать на сервер!", "Первый\nВторой\nТретий", "Имя\tУровень\nAnn\t3\nBob\t12",
                  "{FF0000}Красный {FFFFFF}белый", "строка " * 300, "\t\t\n\n\t", ""]
        title = self.pick(["Меню", "{FFCC00}Внимание", "Т" * 200, "Игроки"])
        return c.dialog(did, style, title, self.pick(["Ок", "Принять правила и продолжить игру на сервере", ""]),
                        self.pick(["", "Отмена", "Закрыть"]), self.pick(bodies))

    def server_screen(self):
        lines, provokes = self.a_screen()
        steps = [[0, "server", lines]]
        for _ in range(self.rng.randint(0, 4)):
            steps.append([self.frames(10, 150)] + self.a_tap())
        if self.chance(0.5):
            steps.append([self.frames(10, 150), "key", self.pick(["W", "T", "F", "Return", "Backspace"]), self.frames(3, 60)])
        if self.chance(0.7):
            steps.append([self.frames(60, 170), "server", self.close_screens()])
        return Move("a screen from the server", 180, steps, provokes)

    def close_screens(self):
        return [c.screen(screen, '{"c":1}') for screen in sorted(self.screens_opened)]

    def server_world(self):
        """Calls on the world about the player: pickups, objects, peds, explosions, the clock."""
        x, y = self.place()
        lines = []
        provokes = []
        for _ in range(self.rng.randint(1, 4)):
            kind = self.rng.randrange(12)
            if kind == 0:
                slot = self.next_pickup
                self.next_pickup += 1
                lines.append(c.pickup_create(slot, self.pick([349, 346, 1242, 1212, 11738]), self.pick([1, 2, 3, 14, 16, 19, 23]),
                                             x + self.rng.uniform(-3, 3), y + self.rng.uniform(-3, 3), 1.2))
            elif kind == 1:
                lines.append(c.pickup_destroy(self.rng.randrange(max(1, self.next_pickup))))
            elif kind == 2:
                oid = self.next_object
                self.next_object += 1
                lines.append(c.object_create(oid, self.pick([2011, 1212, 2012, 1242, 2006]), x + self.rng.uniform(-5, 5),
                                             y + self.rng.uniform(-5, 5), self.rng.uniform(0, 5)))
            elif kind == 3:
                lines.append(c.object_destroy(self.rng.randrange(max(1, self.next_object))))
            elif kind == 4:
                pid = self.next_ped
                self.next_ped += 1
                lines.append(c.ped_create(pid, self.pick(SKINS), x + self.rng.uniform(-5, 5), y + self.rng.uniform(-5, 5),
                                          1.0, self.rng.uniform(0, 360), self.pick([100.0, 1.0, 0.0])))
            elif kind == 5:
                lines.append(c.ped_destroy(self.rng.randrange(max(1, self.next_ped))))
            elif kind == 6:
                lines.append(c.explosion(x, y, 1.0, self.rng.randrange(12), self.pick([-1.0, 1.0, 5.0, 20.0])))
            elif kind == 7:
                lines.append(c.set_time(self.rng.randrange(24), self.rng.randrange(60)))
            elif kind == 8:
                lines.append(c.set_weather(self.rng.randrange(22)))
            elif kind == 9:
                model = self.any_vehicle_model()
                vid = self.new_vehicle(model)
                lines.append(c.vehicle_create(vid, model, x + self.rng.uniform(-8, 8), y + self.rng.uniform(-8, 8), 1.0,
                                              self.rng.uniform(0, 360)))
            elif kind == 10 and self.vehicles:
                vid = self.pick(sorted(self.vehicles))
                lines.append(c.vehicle_destroy(vid))
                self.vehicles.pop(vid)
                if self.seated == vid:
                    self.seated = None
            else:
                lines.append(c.checkpoint(x, y, 1.0, self.rng.uniform(1, 8)) if self.chance(0.6) else c.checkpoint_off())
        steps = [[0, "server", lines]]
        if self.chance(0.5):
            steps.append([self.frames(5, 60), "key", self.pick(["W", "A", "D"]), self.frames(10, 90)])
        return Move("the server's world calls", 120, steps, provokes)

    def server_player(self):
        """Calls on the player: health, armour, money, skin, weapons, control, camera, HUD."""
        lines = []
        provokes = [REFUSED_CALL]
        for _ in range(self.rng.randint(1, 4)):
            kind = self.rng.randrange(11)
            if kind == 0:
                lines.append(c.set_health(self.pick([100.0, 50.0, 1.0, 0.0, 200.0, 99999.0])))
            elif kind == 1:
                lines.append(c.set_armour(self.pick([0.0, 50.0, 100.0, 1000.0])))
            elif kind == 2:
                lines.append(c.give_money(self.pick([500, -500, 2**31 - 1, -2**31, 25000, 0])))
            elif kind == 3:
                lines.append(c.reset_money())
            elif kind == 4:
                lines.append(c.set_skin(self.pick(SKINS)))
            elif kind == 5:
                weapon = self.pick(WEAPONS)
                lines.append(c.give_weapon(weapon, self.rng.randint(1, 9999)))
                if weapon in NO_MODEL_WEAPONS:
                    provokes.append(NO_WEAPON_MODEL)
            elif kind == 6:
                lines.append(c.set_controllable(self.chance(0.5)))
            elif kind == 7:
                lines.append(self.pick([c.camera_at(10, -10, 15), c.camera_look_at(0, 0, 0), c.camera_behind()]))
            elif kind == 8:
                lines.append(c.hud_hide(self.rng.randrange(2), self.rng.randrange(4)))
            elif kind == 9:
                lines.append(c.set_velocity(self.rng.uniform(-1, 1), self.rng.uniform(-1, 1), self.rng.uniform(0, 1)))
            else:
                lines.append(c.apply_animation("PED", self.pick(["WALK_civi", "IDLE_stance", "KO_skid_front", "nothing"]),
                                               self.chance(0.5)))
        steps = [[0, "server", lines]]
        if self.chance(0.6):
            steps.append([self.frames(5, 60), "key", self.pick(["W", "Space", "F", "Ctrl"]), self.frames(5, 60)])
        if any(" call 15:00" in line for line in lines):
            steps.append([self.frames(60, 110), "server", [c.set_controllable(True)]])
        if any(" call 157:" in line or " call 158:" in line for line in lines):
            steps.append([self.frames(60, 110), "server", [c.camera_behind()]])
        if any(" call 86:" in line for line in lines):
            steps.append([self.frames(60, 110), "server", [c.clear_animations()]])
        return Move("the server's player calls", 130, steps, provokes)

    def chat_and_players(self):
        """Chat lines, screen texts and players that come and go."""
        lines = []
        for _ in range(self.rng.randint(1, 4)):
            kind = self.rng.randrange(4)
            if kind == 0:
                lines.append(c.chat_message(self.rng.getrandbits(32), self.pick(["Сервер: привет", "{FF0000}Внимание!",
                                                                                "я" * 500, "x"])))
            elif kind == 1:
                lines.append(c.screen_text(self.rng.randrange(7), self.rng.randint(100, 4000), self.pick(["~r~WASTED", "Текст",
                                                                                                        "~n~" * 40])))
            else:
                pid = self.rng.randint(600, 640)
                lines.append(c.player_joined(pid, self.pick(["Ivan_Petrov", "Anna_Smirnova", "X" * 30])))
                lines.append(c.player_spawned(pid, self.pick(SKINS), *self.place(), 1.0, 0.0))
                if self.chance(0.5):
                    lines.append(c.player_left(pid))
        return Move("chat lines and players", 60, [[0, "server", lines]], [REFUSED_CALL])

    # -- the scenario --

    def flags(self):
        flags = []
        spawn = self.rng.randrange(4)
        if spawn == 0:
            flags += ["--spawn", "20,0,-20,1,0"]
        elif spawn == 1:
            flags += ["--spawn", f"{self.pick(SKINS)},{SEA_EDGE_X},0,1,270"]
        elif spawn == 2:
            flags += ["--spawn", f"20,{LOW_WALL[0]},{LOW_WALL[1] + 1.4},1,180"]
        else:
            x, y = self.place()
            flags += ["--spawn", f"{self.pick(SKINS)},{x:.1f},{y:.1f},1,{self.rng.randrange(360)}"]
        if self.chance(0.25):
            vid = self.new_vehicle(self.pick(CARS + BIKES))
            flags += ["--vehicle", f"{self.vehicles[vid]},3,-20,1,0" + (",0" if self.chance(0.5) else "")]
        if self.chance(0.3):
            flags += ["--weapon", f"{self.pick(WEAPONS)},{self.rng.randint(1, 500)}"]
        if self.chance(0.3):
            flags += ["--hour", str(self.rng.randrange(24)), "--weather", str(self.rng.randrange(22))]
        if self.chance(0.2):
            flags += ["--crowd", str(self.rng.randint(4, 40)), "--crowd-kind", self.pick(["both", "foot", "cars"])]
        elif self.chance(0.04):
            flags += ["--full-server"]
        if self.chance(0.15):
            flags += ["--remote-player", "Petr_Sidorov,20,10,-20,1:walk 10,10,1;walk -10,10,1;again"]
        return flags

    DANGEROUS = ["dive_until_drowned", "fall", "climb", "enter_vehicle_and_something", "destroyed_while_driving",
                 "health_zero_at_the_wheel", "screen_while_driving", "reseat_into_a_bike", "keys_held_while_the_chat_opens"]
    EVERYDAY = [("walk", 6), ("look_about", 3), ("weapons", 4), ("melee", 2), ("enter_and_leave", 4), ("drive_about", 4),
                ("crash", 2), ("chat", 3), ("taps", 3), ("server_screen", 4), ("server_world", 4), ("server_player", 4),
                ("chat_and_players", 2)]

    def draw(self, dangerous, danger_weights):
        """A move's name: one of the dangerous pairs or of the everyday moves, never one left out."""
        while True:
            if dangerous:
                name = self.rng.choices(self.DANGEROUS, danger_weights)[0]
            else:
                name = self.rng.choices([n for n, _ in self.EVERYDAY], [w for _, w in self.EVERYDAY])[0]
            if name not in self.leave_out:
                return name

    def scenario(self):
        flags = self.flags()
        # A vehicle made by a flag is number 1.
        moves = []
        # About a minute and a half to two and a half of game time (30 frames a second), or
        # the moves asked for.
        frames = self.rng.randint(2700, 4500)
        danger_weights = [3, 2, 2, 3, 2, 2, 2, 2, 2]
        # Every scenario holds at least one dangerous pair; about half of its moves are.
        i = 0
        while (len(moves) < self.moves_wanted) if self.moves_wanted else (sum(m.length for m in moves) < frames):
            i += 1
            name = self.draw(i == 1 or self.chance(0.45), danger_weights)
            moves.append(getattr(self, name)())
        quits = self.chance(0.12)
        if quits:
            # Quitting at any moment: a last move cut short by the quit at one of its frames.
            last = getattr(self, self.draw(self.chance(0.6), danger_weights))()
            at = self.rng.randrange(max(1, last.length))
            moves.append(Move(last.name + ", then quit", at + 1, [s for s in last.steps if s[0] <= at] + [[at, "quit"]],
                              last.provokes, "quit at any moment"))
        return Scenario(self.seed, self.size, flags, moves, quits)


def hostile(rng, json_text):
    """The screen's JSON made hostile: cut short, wrong types, extremes, long texts, deep nesting."""
    kind = rng.randrange(8)
    if kind == 0:
        return json_text[:rng.randrange(1, max(2, len(json_text)))]
    if kind == 1:
        return json_text.replace("1", '"1"').replace(":0", ":[]")
    if kind == 2:
        return json_text[:-1] + ',"x":1e308,"y":-9223372036854775808,"z":18446744073709551616}'
    if kind == 3:
        return json_text[:-1] + ',"n":"' + "Ж" * rng.choice([300, 5000]) + '"}'
    if kind == 4:
        depth = rng.choice([64, 600])
        return '{"o":1,"a":' + "[" * depth + "]" * depth + "}"
    if kind == 5:
        return rng.choice(["[]", "null", "0", '"o"', "{}", '{"o":null}', '{"o":1,"o":0,"c":1}'])
    if kind == 6:
        return json_text.replace(":", ":-").replace("-\"", "\"")
    return json_text + json_text


# Screens the server opens, each with a message its tests send (tests/screens_*).
SCREENS = [
    (33, '{"o":1,"i":0,"n":"Ivan_Ivanov","lv":3,"id":7,"w":9,"mw":30,"s":72,"v":0,"ai":[1,1,0,3,2,1],"sl":30,'
         '"m":25000,"nm":5553535,"ps":100,"it":[4,1,0,5,3,1,6,2,2,7,1,3]}'),
    (22, '{"o":1,"r":250000,"d":120,"sv":1,"em":"","ds":0,"p":3600,"s":[21,7200,20,52,86400,15,74,3600,10],"i":[],'
         '"nm":"Ivan_Ivanov"}'),
    (3, '{"o":1,"m":500}'), (7, '{"o":1,"i":30}'), (6, '{"o":1}'), (24, '{"o":1,"a":3,"d":"Продам дом в центре."}'),
    (17, '{"o":1,"pl":"Kestrel","m":900,"ca":0,"p":[37,52,80,33,48,75,30,45,70],"x":0,"y":0,"f":1,"s":0}'),
    (16, '{"o":1,"r":4.5,"n":3,"m":900}'), (18, '{"o":1,"p":[50,100,200]}'), (47, '{"o":1}'), (14, '{"o":1}'),
    (27, '{"o":1}'), (4, '{"o":1}'), (8, '{"o":1,"x":"ignored"}'), (2, '{"o":1,"l":5}'), (13, '{"o":1,"m":"a"}'),
    (40, '{"o":1,"p":"Nick","id":12,"h":7}'), (50, '{"o":1,"m":[1,4]}'), (39, '{"o":1}'),
    (28, '{"o":1,"w":0,"j":1000000,"m":250000,"n":"Sultan RS","s":0,"k":[601,2,901,1,1501,2,801]}'),
    (25, '{"o":1}'), (32, '{"o":1}'), (1, '{"o":1}'), (23, '{"o":1}'), (0, '{"o":1}'),
]


def flag_provokes(flags):
    """The error lines the set-up's flags provoke."""
    provokes = []
    if "--full-server" in flags:
        # The pools filled and one past (docs/test-server.md): each kind's refusal, counted.
        provokes.append(r"\[Error\]: net game: .*(full|beyond|past|outside)")
        # so a vehicle a move makes may not be made, and a call on it finds none
        provokes.append(r"\[Error\]: net game: RPC_\w+: no (vehicle|object|pickup|ped) \d+")
    for i, flag in enumerate(flags[:-1]):
        if flag == "--weapon" and int(flags[i + 1].split(",")[0]) in NO_MODEL_WEAPONS:
            provokes.append(NO_WEAPON_MODEL)
    return provokes


def generate(seed, size="640x360", layout=None, moves=None, leave_out=(), most_frames=None):
    """The seed's scenario; leave_out names moves never drawn (a pair whose fault is known),
    most_frames cuts it to the moves that begin within that many frames."""
    width, height = (int(v) for v in size.split("x"))
    touch = touch_centres(layout, width, height)
    scenario = Player(seed, size, touch, moves, set(leave_out)).scenario()
    if most_frames:
        kept, frames = [], 0
        for move in scenario.moves:
            if frames >= most_frames:
                break
            kept.append(move)
            frames += move.length
        scenario = scenario.with_moves(kept)
    return scenario
