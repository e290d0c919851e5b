#pragma once
// The game's hook-up of the model previews, licence plates, window tint and litter: the
// preview queue's renderer, the vehicles' plate and tint textures, and the cars' and
// bikes' wake blowing litter away. Installed at renderer start, removed at its end.
// mainThread only.

void PreviewsAndLitter_InstallGameServices(bool install);
