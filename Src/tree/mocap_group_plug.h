#pragma once
// The layers groups of the motion-capture sequences as the module tree
// holds them: sets mocap_group_service (bdd/object/mocap_groups.h) at start.
// View thread.

void mocap_group_plug();
