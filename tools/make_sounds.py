#!/usr/bin/env python3
"""Generates the 3D game's sound effects: data/sounds/*.wav, 16-bit stereo PCM at 22050 Hz.

Each effect is synthesised from sines, harmonics and seeded noise under an envelope, so the
files are the same on every run. Usage: make_sounds.py [data folder] (default: ../data).
"""
import math
import os
import random
import struct
import sys
import wave

RATE = 22050
PEAK = 0.8          # loudest sample as a share of full scale
EDGE = 0.004        # seconds of fade at both ends, so no effect starts or stops with a click


class Noise:
    """Seeded white noise through two one-pole low-passes in a row (so little hiss is left above
    the band): `smooth` 0 is white, near 1 is a rumble."""

    def __init__(self, seed, smooth):
        self.rnd = random.Random(seed)
        self.smooth = smooth
        self.first = self.second = 0.0

    def next(self):
        k = self.smooth
        self.first = k * self.first + (1 - k) * self.rnd.uniform(-1, 1)
        self.second = k * self.second + (1 - k) * self.first
        return self.second


def decay(t, tau):
    return math.exp(-t / tau)


def attack(t, length):
    return min(1.0, t / length)


def halt(n):
    """The console drops or folds away: two quick descending chime notes."""
    out = []
    for i in range(n):
        t = i / RATE
        s = 0.0
        for start, freq in ((0.0, 988.0), (0.065, 659.0)):
            u = t - start
            if u >= 0:
                env = attack(u, 0.003) * decay(u, 0.045)
                s += env * (math.sin(2 * math.pi * freq * u) + 0.25 * math.sin(4 * math.pi * freq * u))
        out.append((s, s))
    return out


def rollout(n):
    """The ride begins: an engine note that climbs and rolls from the left to the right."""
    out = []
    noise = Noise(11, 0.85)
    phase = 0.0
    total = n / RATE
    for i in range(n):
        t = i / RATE
        freq = 80.0 * (3.2 ** (t / total))
        phase += 2 * math.pi * freq / RATE
        tone = math.sin(phase) + 0.5 * math.sin(2 * phase) + 0.3 * math.sin(3 * phase) + 0.15 * math.sin(5 * phase)
        throb = 0.75 + 0.25 * math.sin(2 * math.pi * (12 + 14 * t / total) * t)
        env = attack(t, 0.06) * min(1.0, (total - t) / 0.22)
        s = env * (throb * tone + 0.35 * noise.next())
        pan = t / total  # 0 left, 1 right
        out.append((s * math.cos(pan * math.pi / 2) * 1.2, s * math.sin(pan * math.pi / 2) * 1.2))
    return out


def bang(n):
    """A flipper swings: a short knock with a falling thump under a click."""
    out = []
    noise = Noise(23, 0.2)
    phase = 0.0
    for i in range(n):
        t = i / RATE
        freq = 90.0 + 120.0 * decay(t, 0.02)
        phase += 2 * math.pi * freq / RATE
        thump = decay(t, 0.05) * math.sin(phase)
        click = decay(t, 0.006) * noise.next()
        s = thump + 0.6 * click
        out.append((s, s))
    return out


def juice(n):
    """The craft starts to turn: a bubbly, rising whirr that swirls across the stereo field."""
    out = []
    noise = Noise(37, 0.6)
    phase = 0.0
    total = n / RATE
    for i in range(n):
        t = i / RATE
        carrier = 260.0 + 260.0 * t / total
        wobble = 1.0 + 0.35 * math.sin(2 * math.pi * 22.0 * t)
        phase += 2 * math.pi * carrier * wobble / RATE
        env = math.sin(math.pi * min(1.0, t / total)) ** 1.5
        s = env * (math.sin(phase) + 0.3 * math.sin(2 * phase) + 0.15 * noise.next())
        swirl = 0.5 + 0.35 * math.sin(2 * math.pi * 3.0 * t)
        out.append((s * (1.2 - swirl), s * (0.2 + swirl)))
    return out


def smack(n):
    """Acting tough: a sharp slap, noise with a bright crack and a body tone, wide in stereo."""
    out = []
    left, right = Noise(41, 0.35), Noise(43, 0.35)
    for i in range(n):
        t = i / RATE
        body = decay(t, 0.04) * math.sin(2 * math.pi * 420.0 * t) * attack(t, 0.001)
        crack = decay(t, 0.018)
        out.append((0.5 * body + crack * left.next(), 0.5 * body + crack * right.next()))
    return out


def boom(n):
    """Landing after a jump: a deep falling thud with a rumble that dies away."""
    out = []
    rumble = Noise(59, 0.97)
    phase = 0.0
    for i in range(n):
        t = i / RATE
        freq = 38.0 + 45.0 * decay(t, 0.08)
        phase += 2 * math.pi * freq / RATE
        s = attack(t, 0.004) * (decay(t, 0.28) * math.sin(phase) + 2.5 * decay(t, 0.15) * rumble.next())
        s = math.tanh(1.6 * s)
        out.append((s, s))
    return out


# name: (maker, seconds)
EFFECTS = {
    "halt": (halt, 0.24),
    "rollout": (rollout, 0.9),
    "bang": (bang, 0.2),
    "juice": (juice, 0.45),
    "smack": (smack, 0.22),
    "boom": (boom, 0.95),
}


def finish(frames):
    """Fades both ends, scales to PEAK and packs little-endian 16-bit left/right pairs."""
    n = len(frames)
    edge = int(EDGE * RATE)
    top = max(max(abs(l), abs(r)) for l, r in frames) or 1.0
    data = bytearray()
    for i, (l, r) in enumerate(frames):
        g = PEAK / top * min(1.0, (i + 1) / edge, (n - i) / edge)
        data += struct.pack("<hh", round(l * g * 32767), round(r * g * 32767))
    return bytes(data)


def write(path, frames):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with wave.open(path, "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(finish(frames))


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data")
    for name, (maker, seconds) in EFFECTS.items():
        write(os.path.join(root, "sounds", name + ".wav"), maker(round(seconds * RATE)))


if __name__ == "__main__":
    main()
