// The legs of a seated human and of a human holding its legs up: no weight,
// no foot contact, each leg driven toward a point fixed in the pelvis frame.
#pragma once

// Seated: the feet forward and down from the seat.
void PoseSeatedLegs(int human);

// Hanging: the feet out to the sides and down, carried with the torso and,
// while nothing touches the world, approached slowly; hips and knees kept in
// their limits on weak drives.
void PoseHangingLegs(int human);
