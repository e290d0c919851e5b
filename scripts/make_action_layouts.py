#!/usr/bin/env python3
"""Writes the interaction menu's circle layouts app/resources/interface/Action3.json ...
Action8.json: a centre circle for the target player and a ring of action circles on an
ellipse around it, each circle with an icon and a caption plate below it, and a cancel
control at the top right. Circle i carries tag i (0 the centre). Run from the repository
root after changing the geometry; the files are committed."""
import json
import math

CENTRE_D, RING_D = 88, 66          # circle diameters, points
CENTRE_PLATE, RING_PLATE = 170, 124  # caption plate widths
PLATE_H = 22
RX, RY = 250, 118                  # the ring's ellipse about the screen's centre
START_CAPTIONS = {3: ["Социальные", "Разговор"], 4: ["Работа", "Социальные", "Разговор"]}


def circle(i, d, plate_w, dx, dy, caption, borders_outlet):
    cid = "action%d" % i
    view = {
        "class": "View", "id": cid, "name": cid, "outletCollection": "actions", "tag": i,
        "backgroundColor": "#262A44EB" if i else "#3B2230F0",
        "borderWidth": 2, "borderColor": "#FFFFFF59",
        "subviews": [
            {"class": "ImageView", "name": "icon%d" % i, "outletCollection": "actionsIcons",
             "frame": [d * 0.25, d * 0.22, d * 0.5, d * 0.5], "contentMode": "scaleAspectFit",
             "userInteractionEnabled": False},
            {"class": "View", "name": "border%d" % i, "outletCollection": borders_outlet,
             "frame": [(d - plate_w) / 2, d + 4, plate_w, PLATE_H], "userInteractionEnabled": False,
             "subviews": [
                 {"class": "Label", "name": "name%d" % i, "outletCollection": "actionsNames",
                  "frame": [8, 0, plate_w - 16, PLATE_H], "text": caption,
                  "font": ["Montserrat-SemiBold", 12 if i else 13], "textColor": "#FFFFFF",
                  "textAlignment": "center", "adjustsFontSizeToFitWidth": True}]}]}
    cons = [
        {"item": cid, "attr": "width", "constant": d},
        {"item": cid, "attr": "height", "constant": d},
        {"item": cid, "attr": "centerX", "toItem": "self", "constant": round(dx, 1)},
        {"item": cid, "attr": "centerY", "toItem": "self", "constant": round(dy, 1)},
    ]
    return view, cons


def layout(n):
    borders_outlet = "actionsBorders" if n >= 7 else "actionBorders"
    ring = n - 1
    captions = START_CAPTIONS.get(n, [""] * ring)
    subviews, cons = [], []
    v, c = circle(0, CENTRE_D, CENTRE_PLATE, 0, -10, "", borders_outlet)
    subviews.append(v)
    cons += c
    for j in range(ring):
        # Evenly round the ellipse from the bottom, clockwise (left, top, right): symmetric
        # about the vertical axis.
        a = math.radians(90 + 360 * (j + 0.5) / ring)
        v, c = circle(j + 1, RING_D, RING_PLATE, RX * math.cos(a), RY * math.sin(a) - 10, captions[j],
                      borders_outlet)
        subviews.append(v)
        cons += c
    subviews.append({
        "class": "View", "id": "cancel", "name": "cancelButton", "outlet": "cancelButton",
        "backgroundColor": "#00000099", "borderWidth": 1.5, "borderColor": "#FFFFFF99",
        "subviews": [{"class": "Label", "name": "cancelLabel", "frame": [0, 0, 40, 40], "text": "×",
                      "font": ["Montserrat-Regular", 26], "textColor": "#FFFFFF", "textAlignment": "center",
                      "userInteractionEnabled": False}]})
    cons += [{"item": "cancel", "attr": "width", "constant": 40},
             {"item": "cancel", "attr": "height", "constant": 40},
             {"item": "cancel", "attr": "trailing", "toItem": "self", "constant": -24},
             {"item": "cancel", "attr": "top", "toItem": "self", "constant": 16}]
    name = "Action%d" % n
    return {"objects": [{"class": name, "name": name, "frame": [0, 0, 844, 390],
                         "backgroundColor": "#0000008C", "subviews": subviews, "constraints": cons}]}


for n in range(3, 9):
    with open("app/resources/interface/Action%d.json" % n, "w", encoding="utf-8") as f:
        json.dump(layout(n), f, ensure_ascii=False, indent=1)
        f.write("\n")
