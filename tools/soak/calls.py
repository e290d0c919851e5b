"""The server's calls and screens as the random player sends them through the test server's
live feed (docs/test-server.md): each function gives one feed line, timed "at 0" (sent as
the tool reads it). The layouts are the net game's call table's (netgame/NetGameCallTable.cpp):
numbers little-endian, floats 32 bits, texts with their length before them.
"""

import struct

PLAYER_ID = 7  # the test server's first client


def f32(value):
    return struct.pack("<f", value)


def u8(value):
    return struct.pack("<B", value & 0xFF)


def u16(value):
    return struct.pack("<H", value & 0xFFFF)


def u32(value):
    return struct.pack("<I", value & 0xFFFFFFFF)


def s32(value):
    return struct.pack("<i", max(-2**31, min(2**31 - 1, value)))


def call(call_id, *parts, bits=None, delay=0):
    """A feed line sending the call with these parameter bytes (bits: how many of their bits go)."""
    data = b"".join(parts)
    text = f"at {delay:g} call {call_id}:{data.hex()}"
    return text + (f"/{bits}" if bits is not None else "")


def cp1251(text):
    return text.encode("cp1251")


# ---- the player ----

def set_health(value):
    return call(14, f32(value))


def set_armour(value):
    return call(66, f32(value))


def give_money(value):
    return call(18, s32(value))


def reset_money():
    return call(20)


def give_weapon(weapon, ammo):
    return call(22, u32(weapon), u32(ammo))


def reset_weapons():
    return call(21)


def set_armed_weapon(weapon):
    return call(67, u32(weapon))


def set_position(x, y, z):
    return call(12, f32(x), f32(y), f32(z))


def set_facing(degrees):
    return call(19, f32(degrees))


def set_velocity(x, y, z):
    return call(90, f32(x), f32(y), f32(z))


def set_skin(skin):
    return call(153, u32(PLAYER_ID), u32(skin))


def set_controllable(on):
    return call(15, u8(1 if on else 0))


def set_interior(interior):
    return call(156, u8(interior))


def set_wanted(level):
    return call(133, u8(level))


def hud_hide(kind, value):
    return call(83, u8(kind), u32(value))


def apply_animation(library, name, loop=False, time=0):
    """player, library, name, blend, loop, lock x, lock y, freeze, time."""
    lib, anim = cp1251(library), cp1251(name)
    return _bits_call(86, [(u16(PLAYER_ID) + u8(len(lib)) + lib + u8(len(anim)) + anim + f32(4.1), None),
                           (None, [1 if loop else 0, 0, 0, 0]), (u32(time), None)])


def clear_animations():
    return call(87, u16(PLAYER_ID))


def _bits_call(call_id, pieces):
    """A call whose layout has single bits: pieces of (bytes, None) or (None, [bits])."""
    bits = []
    for data, flags in pieces:
        if data is not None:
            for byte in data:
                bits.extend((byte >> (7 - i)) & 1 for i in range(8))
        else:
            bits.extend(flags)
    count = len(bits)
    bits += [0] * (-count % 8)
    data = bytes(int("".join(map(str, bits[i:i + 8])), 2) for i in range(0, len(bits), 8))
    return call(call_id, data, bits=count if count % 8 else None)


# ---- the camera, the clock, the weather ----

def camera_behind():
    return call(162)


def camera_at(x, y, z):
    return call(157, f32(x), f32(y), f32(z))


def camera_look_at(x, y, z):
    return call(158, f32(x), f32(y), f32(z))


def set_time(hour, minute):
    return call(29, u8(hour), u8(minute))


def set_weather(weather):
    return call(152, u8(weather))


# ---- vehicles ----

def vehicle_create(vehicle_id, model, x, y, z, heading, colours=(1, 1), health=1000.0):
    record = bytearray(172)
    record[0:2] = u16(vehicle_id)
    record[2:6] = u32(model)
    for offset, value in ((6, x), (10, y), (14, z), (18, heading), (24, health)):
        record[offset:offset + 4] = f32(value)
    record[22], record[23] = colours
    for offset in (68, 72, 88, 92):  # the model's own suspension, brakes and steering
        record[offset:offset + 4] = f32(-1.0)
    record[96:100] = u32(0xFFFFFFFF)  # the default headlight colour
    record[158:162] = u32(5)  # no light sequence
    record[168:170] = u16(0xFFFF)  # the model's own engine sound
    # no components, no remap name, plate kind 0
    return call(164, bytes(record), u8(0), u8(0), u8(0))


def vehicle_destroy(vehicle_id):
    return call(165, u16(vehicle_id))


def put_in_vehicle(vehicle_id, seat):
    return call(70, u16(vehicle_id), u8(seat))


def remove_from_vehicle():
    return call(71)


def vehicle_health(vehicle_id, health):
    return call(147, u16(vehicle_id), f32(health))


def vehicle_position(vehicle_id, x, y, z):
    return call(159, u16(vehicle_id), f32(x), f32(y), f32(z))


def vehicle_velocity(x, y, z):
    return call(91, u8(0), f32(x), f32(y), f32(z))


def attach_trailer(trailer_id, tractor_id):
    return call(148, u16(trailer_id), u16(tractor_id))


# ---- the world ----

def explosion(x, y, z, kind, radius):
    return call(79, f32(x), f32(y), f32(z), u32(kind), f32(radius))


def pickup_create(slot, model, kind, x, y, z):
    return call(95, u32(slot), s32(model), s32(kind), f32(x), f32(y), f32(z))


def pickup_destroy(slot):
    return call(63, u32(slot))


def object_create(object_id, model, x, y, z, rx=0.0, ry=0.0, rz=0.0, distance=200.0):
    # id, model, place, rotation, draw distance, no collision flag, attached to no vehicle
    # and no object
    return call(44, u16(object_id), u32(model), f32(x), f32(y), f32(z), f32(rx), f32(ry), f32(rz),
                f32(distance), u8(0), u16(0xFFFF), u16(0xFFFF))


def object_destroy(object_id):
    return call(47, u16(object_id))


def ped_create(ped_id, skin, x, y, z, heading, health):
    return _bits_call(171, [(u16(ped_id) + u32(skin) + f32(x) + f32(y) + f32(z) + f32(heading) + f32(health), None),
                            (None, [1])])


def ped_destroy(ped_id):
    return call(172, u16(ped_id))


def checkpoint(x, y, z, size):
    return call(107, f32(x), f32(y), f32(z), f32(size))


def checkpoint_off():
    return call(37)


def chat_message(colour, text):
    data = cp1251(text)
    return call(93, u32(colour), u32(len(data)), data)


def screen_text(style, ms, text):
    data = cp1251(text)
    return call(73, u32(style), u32(ms), u32(len(data)), data)


def player_joined(player_id, name):
    data = cp1251(name)
    return call(137, u16(player_id), u32(0), u8(0), u8(len(data)), data)


def player_spawned(player_id, skin, x, y, z, heading):
    return _bits_call(32, [(u16(player_id) + u8(0) + u32(skin) + f32(x) + f32(y) + f32(z) + f32(heading)
                            + u32(0x33CCFFFF) + u8(4), None), (None, [1])])


def player_left(player_id):
    return call(138, u16(player_id), u8(1))


# ---- screens ----

def screen(screen_id, json_text):
    return f"at 0 send {screen_id} {json_text}"


def dialog(dialog_id, style, title, first, second, body):
    def escape(text):
        return text.replace("\\", "\\\\").replace("|", "\\|").replace("\n", "\\n").replace("\t", "\\t")
    return f"at 0 dialog {dialog_id}|{style}|{escape(title)}|{escape(first)}|{escape(second)}|{escape(body)}"
