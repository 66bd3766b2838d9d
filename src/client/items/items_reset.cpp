/*
 * Puts the item and type tables, effects, sounds, weapon rule calls, item logic and message feed
 * back to their start state in one call.
 */
#include "items/items_reset.h"

#include "items/bullets.h"
#include "items/debris.h"
#include "items/item.h"
#include "items/item_logic.h"
#include "items/message_feed.h"
#include "items/particles.h"
#include "items/positional_sound.h"
#include "sim/weapon_rules.h"

void ResetItemsState()
{
    ResetItemTables();
    ResetItemTypeTable();
    ResetParticles();
    ResetDebris();
    ResetBullets();
    ResetPositionalSound();
    ResetWeaponRuleCalls();
    ResetItemLogic();
    ResetMessageFeed();
}
