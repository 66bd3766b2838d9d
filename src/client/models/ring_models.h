// Models made of rings of vertices: the cartridges (a bullet and its spent
// casing per bullet kind), the Magnum's gun model and the four wheel sizes.
#pragma once

#include <cstdint>

constexpr int MAX_BULLET_KINDS = 4;

// The size of one kind of cartridge.
struct BulletKind
{
    float calibre;     // bullet radius
    float caseLength;  // cartridge length
};

extern BulletKind bulletKinds[MAX_BULLET_KINDS];

// Sets the four bullet kinds (start-up values).
void SetupBulletKinds();

// A cartridge of bullet kind `kind` (0..3) into `slot`: a closed bullet with
// a pointed nose, or with isCasing set the empty casing with its open mouth.
// 18 vertices, 32 triangles with averaged unit normals.
void BuildBulletModel(int slot, int kind, int isCasing);

// The gun model of an item type, from the type's bullet kind (the bore),
// muzzle point (the barrel's length) and gun model sizes (the frame box):
// barrel tube with breech cap and bore cone, frame box and grip. 50
// vertices, 88 triangles.
void BuildGunModel(int slot, int itemType);

// A wheel of the given width, tyre and rim radii: hub, rim and sidewall on
// each side (mirrored) and the tread. 82 vertices, 160 triangles.
void BuildWheelModel(int slot, float width, float tyreRadius, float rimRadius);

// [SECTION] Item prism

constexpr int ITEM_TYPE_WATERMELON = 45;
constexpr int PRISM_VERTICES = 24;
constexpr int PRISM_POLYGONS = 22;
constexpr int PRISM_EDGES = 42;

// Writes the six-sided prism of four rings into the builder (vertices, 22
// quad polygons, 42 edges; counters cleared first): a bottle profile, or a
// barrel narrow at both ends for the watermelon type. The item types' hulls
// are copied from here.
void BuildPrismMesh(int itemType, float radius1, float radius2, float height);

// The prism as a flat model: every quad split in two, texel (0, 1).
void BuildPrismModel(int slot, int itemType, float radius1, float radius2, float height);
