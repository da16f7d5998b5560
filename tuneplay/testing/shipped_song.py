"""How long the shipped song plays: its 11,742 units of tick / 55 and the
calibration before its first tone (one to two ticks), in seconds."""

SONG_SECONDS = 11742 * (65536 / 1193182) / 55
CALIBRATION = (0.055, 0.110)
