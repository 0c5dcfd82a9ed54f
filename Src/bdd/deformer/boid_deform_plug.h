#pragma once
// The deformer nodes as the boid modules show them: sets
// bdd_boid_deform_service (bdd/simulation/simulation_modules.h) at start.
// View thread.

void boid_deform_plug();
