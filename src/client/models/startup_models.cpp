// The model stage of the start-up.
#include "models/startup_models.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "models/cmod_models.h"
#include "models/item_meshes.h"
#include "models/item_model_files.h"
#include "models/item_models.h"
#include "models/mesh_primitives.h"
#include "models/model_builder.h"
#include "models/model_slots.h"
#include "models/procedural_models.h"
#include "models/ring_models.h"
#include "models/tst_models.h"
#include "models/vehicle_meshes.h"
#include "models/world_assets.h"
#include "records/item.h"
#include "world/hull_shape.h"

namespace {

// Fills the model slots in one fixed pass, mixing models read by name with ones built from
// dimensions given here. The recipes take turns with the shared model builder, so each model is
// finished into its slot before the next one begins. Slot numbers, item types and bullet kinds are
// read along the way and must be set up beforehand. NoteStartupStep is called ahead of each group
// with its name.
struct CModItem
{
    int itemType;
    const char* name;
};

// Boxes appended to a cleared builder, every texture coordinate 0, finished.
void InlineBoxes(int slot, std::initializer_list<Vec3> centres, std::initializer_list<Vec3> halves)
{
    // Centres and half sizes are paired by position, and the last half size serves all remaining
    // centres. The halves list must hold at least one entry, as its first is read without a check.
    ClearModelBuilder();
    const Vec3* half = halves.begin();
    for (const Vec3& c : centres) {
        AddBox(&c, half->x, half->y, half->z);
        if (half + 1 != halves.end())
            half++;
    }
    for (int t = 0; t < modelBuilder.triangleCount; t++)
        std::memset(modelBuilder.triangleUV[t], 0, sizeof modelBuilder.triangleUV[t]);
    FinishModel(slot, 0);
}

// Copying the bytes gives the exact bit pattern without breaking the aliasing rules.
float FloatFromBits(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

}  // namespace

void LoadStartupModels()
{
    NoteStartupStep("vehicle models");
    // Vehicles: the helicopter and the van from their mesh files, the others
    // from their body definitions or loaded models.
    BuildVehicleTypeModels();

    NoteStartupStep("item models");
    static const CModItem guns[] = {
        {ITEM_TYPE_AK47, "ak47"},
        {ITEM_TYPE_M16, "m16"},
        {ITEM_TYPE_MP5, "mp5"},
        {ITEM_TYPE_AK47_MAGAZINE, "ak47_magazine"},
        {ITEM_TYPE_M16_MAGAZINE, "m16_magazine"},
        {ITEM_TYPE_MP5_MAGAZINE, "mp5_magazine"},
        {ITEM_TYPE_9MM_MAGAZINE, "9mm_magazine"},
    };
    for (const CModItem& m : guns)
        LoadCModModel(itemModels[m.itemType], -1, m.name);
    // The ammunition item uses the bullet of kind 3, built into the item's own slot apart from
    // bulletModels[3] below.
    BuildBulletModel(itemModels[ITEM_TYPE_45_BULLETS], 3, 0);
    // Takes its sizes from itemTypes and bulletKinds, so both tables must be filled by now.
    BuildGunModel(itemModels[ITEM_TYPE_MAGNUM], ITEM_TYPE_MAGNUM);
    LoadCModModel(itemModels[ITEM_TYPE_9MM], -1, "9mm");
    BuildBriefcaseModel(itemModels[ITEM_TYPE_BRIEFCASE], 0.3125f, 0.09375f, 0.25f);
    BuildBriefcaseModel(itemModels[ITEM_TYPE_OPEN_BRIEFCASE], 0.3125f, 0.09375f, 0.25f);

    NoteStartupStep("wheels");
    // Width, tyre radius and rim radius. In the second and fourth rows the two radii are equal, so
    // the sidewall has no breadth and the rim reaches the tread.
    static const float wheels[4][3] = {
        {0.25f, 0.375f, 0.28125f}, {0.25f, 0.28125f, 0.28125f}, {0.25f, 0.3125f, 0.234375f}, {0.25f, 0.234375f, 0.234375f}};
    for (int k = 0; k < 4; k++)
        BuildWheelModel(wheelModels[k], wheels[k][0], wheels[k][1], wheels[k][2]);

    NoteStartupStep("more item models");
    // Relies on the disk types being consecutive, 19 to 24, and gives all six the same box.
    for (int disk = ITEM_TYPE_BLACK_DISK; disk <= ITEM_TYPE_RED_DISK; disk++)
        BuildItemBoxModel(itemModels[disk], 0.1171875f, 0.01953125f, 0.1171875f);
    BuildItemBoxModel(itemModels[ITEM_TYPE_BANDAGE], 0.125f, 0.0625f, 0.125f);
    BuildKeyModel(itemModels[ITEM_TYPE_KEY]);
    BuildItemBoxModel(itemModels[ITEM_TYPE_ROPE], 0.03125f, 0.28125f, 0.03125f);
    BuildItemBoxModel(itemModels[ITEM_TYPE_DOOR], 0.4375f, 1.125f, 0.03125f);
    BuildItemTypeModel(ITEM_COMPUTER, itemModels[ITEM_COMPUTER]);
    BuildItemTypeModel(ITEM_COMPUTER, itemModels[ITEM_ARCADE]);  // the arcade takes the computer's mesh
    for (int type : {ITEM_TYPE_BOX, ITEM_TYPE_BIG_BOX}) {
        // These two boxes take their size from the item type, so the drawn box follows its half
        // extents; changing them later does not rebuild the model.
        const Vec3& h = itemTypes[type].halfExtents;
        BuildItemBoxModel(itemModels[type], h.x, h.y, h.z);
    }
    // With these sizes the body keeps radius 0.125 from y = -0.25 to 0.15625, narrows to 0.09375
    // at 0.1875, and the neck goes on to 0.25.
    BuildPrismModel(itemModels[ITEM_TYPE_BOTTLE], ITEM_TYPE_BOTTLE, 0.125f, 0.09375f, 0.5f);
    // The first half size is the top's and the second is shared by the four legs. The legs end at
    // y = 0.4375, inside the top that spans 0.375 to 0.5, and their outer faces are flush with its
    // edges at x = 1 and z = 0.5.
    InlineBoxes(itemModels[ITEM_TYPE_TABLE],
                {{0, 0.4375f, 0}, {-0.9375f, -0.0625f, -0.4375f}, {0.9375f, -0.0625f, -0.4375f},
                 {0.9375f, -0.0625f, 0.4375f}, {-0.9375f, -0.0625f, 0.4375f}},
                {{1.0f, 0.0625f, 0.5f}, {0.0625f, 0.5f, 0.0625f}});
    BuildItemTypeModel(ITEM_TABLETEST2, itemModels[ITEM_TABLETEST2]);
    BuildItemTypeModel(ITEM_CUBEWALL, itemModels[ITEM_CUBEWALL]);
    BuildBoxModel(itemModels[ITEM_TYPE_CASH], 0.0439453125f, 0.03125f, 0.10546875f);
    // One float step above 0.123046875, as the stack was always made.
    BuildBoxModel(itemModels[ITEM_TYPE_CASH_STACK], 0.05126953125f, 0.01171875f, FloatFromBits(0x3DFC0001u));
    BuildItemBoxModel(itemModels[ITEM_TYPE_NEWSPAPER], 0.25f, 0.015625f, 0.25f);
    BuildItemBoxModel(itemModels[ITEM_TYPE_MEMO], 0.25f, 0.015625f, 0.25f);

    NoteStartupStep("rotor");
    // The blade is centred half its length away, so it runs from z = -5 to 0 and the model's
    // origin lies at its end, not its middle.
    InlineBoxes(rotorModel, {{0, 0, -2.5f}}, {{0.125f, 0.03125f, 2.5f}});

    NoteStartupStep("phone, radio, grenade and ball, pay phone, burger");
    LoadCModModel(itemModels[ITEM_TYPE_CELL_PHONE], -1, "cellphone");
    LoadCModModel(itemModels[ITEM_TYPE_WALKIE_TALKIE], -1, "walkietalkie");
    LoadCModModel(itemModels[ITEM_TYPE_GRENADE], -1, "grenade");
    LoadCModModel(itemModels[ITEM_TYPE_SOCCER_BALL], -1, "soccerball");
    BuildPayPhoneModel(itemModels[ITEM_TYPE_PAY_PHONE], 0.0625f, 0.1875f, 0.0625f);
    BuildBurgerModel(itemModels[ITEM_TYPE_BURGER]);
    NoteStartupStep("tree");
    BuildTreeModel(treeModel);
    NoteStartupStep("item meshes");
    // Item meshes take the item model slots after the 47 item types.
    constexpr int FIRST_ITEM_MESH_MODEL = 47;
    // Mesh i goes to slot 47 + i. The second condition stops at the end of the slot table, so
    // meshes beyond it get no model.
    for (int i = 0; i < itemMeshCount && FIRST_ITEM_MESH_MODEL + i < MODEL_TABLE_ITEM_TYPES; i++)
        BuildItemMeshModel(i, itemModels[FIRST_ITEM_MESH_MODEL + i]);
    NoteStartupStep("uzi, magazine and watermelon");
    for (int type : {ITEM_UZI, ITEM_UZI_MAGAZINE, ITEM_WATERMELON})
        BuildItemTypeModel(type, itemModels[type]);

    NoteStartupStep("bullets and casings");
    // Bullet and casing of a kind share the same rings and differ only in the front centre vertex.
    for (int k = 0; k < MAX_BULLET_KINDS; k++) {
        BuildBulletModel(bulletModels[k], k, 0);
        BuildBulletModel(casingModels[k], k, 1);
    }
    NoteStartupStep("fixtures");
    // Fixture kinds count from 1, so entry 0 is not filled here.
    for (int kind = 1; kind <= 6; kind++)
        BuildFixtureModel(fixtureModels[kind], kind);

    NoteStartupStep("heads and hair");
    char name[16];
    // File names count from 1 and slots from 0, so fhead1 goes to slot 0. The f models fill the
    // first half of the head and hair tables.
    for (int i = 0; i < 5; i++) {
        std::snprintf(name, sizeof name, "fhead%d", i + 1);
        LoadCModModel(headModels[i], -1, name);
    }
    for (int i = 0; i < 9; i++) {
        std::snprintf(name, sizeof name, "fhair%d", i + 1);
        LoadCModModel(hairModels[i], -1, name);
    }
    for (int i = 0; i < 5; i++) {
        std::snprintf(name, sizeof name, "mhead%d", i + 1);
        // The m models start at the middle of the table, so a head of either set is found by
        // adding half the table size. Hair follows the same layout.
        LoadCModModel(headModels[MODEL_TABLE_HEADS / 2 + i], -1, name);
    }
    for (int i = 0; i < 9; i++) {
        std::snprintf(name, sizeof name, "mhair%d", i + 1);
        LoadCModModel(hairModels[MODEL_TABLE_HAIR / 2 + i], -1, name);
    }
    NoteStartupStep("debris cube");
    // A cube 0.04 on a side around the origin, placed in entry 1.
    InlineBoxes(debrisModels[1], {{0, 0, 0}}, {{0.02f, 0.02f, 0.02f}});
}
