// Procedural item and prop models built from boxes, cylinders and quads:
// flat item boxes, the briefcases, the pay phone, the burger, the key, the
// fixture models, and five box recipes the start-up does not use.
#pragma once

constexpr int ITEM_TYPE_BRIEFCASE = 15;
constexpr int ITEM_TYPE_OPEN_BRIEFCASE = 16;
constexpr int ITEM_TYPE_DOOR = 28;
constexpr int ITEM_TYPE_BOX = 37;
constexpr int ITEM_TYPE_BIG_BOX = 38;

// One box; a negative halfZ puts it behind the origin (z from 2 halfZ to 0).
// Texture by slot: the door all (0, 0), the Box and Big Box one palette texel
// each, other items the whole texture on bottom and top.
void BuildItemBoxModel(int slot, float halfX, float halfY, float halfZ);
// The closed briefcase in the Briefcase slot; in any other slot the open one:
// a tray and a lid leaning at 45 degrees, both double-sided.
void BuildBriefcaseModel(int slot, float halfWidth, float halfHeight, float halfDepth);
// A box body whose foot is extruded and flared to -x, and an upright bar.
void BuildPayPhoneModel(int slot, float halfX, float halfY, float halfZ);
// Patty and two buns: three discs.
void BuildBurgerModel(int slot);
// Blade and round bow.
void BuildKeyModel(int slot);
// The faces of fixture shape `kind` finished flat; the lamp faces of the
// last two boxes take the whole texture.
void BuildFixtureModel(int slot, int kind);

// Box recipes without a caller.
void BuildOffsetBoxModel(int slot, float halfX, float halfY, float halfZ);
void BuildPlainBoxModel(int slot, float halfX, float halfY, float halfZ);
void BuildSmallCubeModel(int slot, int kind);
void BuildTwinPlateModel(int slot);
void BuildTableModel(int slot, float w, float h, float d);
