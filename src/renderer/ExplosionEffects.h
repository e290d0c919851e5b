#pragma once
// The looks of the world's explosions through the particles, coronas, point lights and
// shadows: the explosions' effect hooks pointed at them (or back to none). mainThread only.

void ExplosionEffects_Install(bool install);
