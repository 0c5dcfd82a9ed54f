// The entry points of the particle-solver library (interface version 120)
// and of the CUDA runtime's GL interop that the solver wrapper calls, one row
// each: FLEX_ENTRY(result, name, arguments) and CUDA_ENTRY(result, name,
// arguments). Included with different macros by the binding (its pointers,
// its name tables) and by the tests' stand-in library (its definitions). No
// include guard.
#ifdef FLEX_ENTRY
FLEX_ENTRY(NvFlexLibrary*, NvFlexInit, (int version, flex_error_fn error_fn, flex_init_desc* desc))
FLEX_ENTRY(void, NvFlexShutdown, (NvFlexLibrary* library))
FLEX_ENTRY(NvFlexBuffer*, NvFlexAllocBuffer, (NvFlexLibrary* library, int count, int stride, int type))
FLEX_ENTRY(void, NvFlexFreeBuffer, (NvFlexBuffer* buffer))
FLEX_ENTRY(void*, NvFlexMap, (NvFlexBuffer* buffer, int flags))
FLEX_ENTRY(void, NvFlexUnmap, (NvFlexBuffer* buffer))
FLEX_ENTRY(NvFlexBuffer*, NvFlexRegisterOGLBuffer, (NvFlexLibrary* library, int gl_buffer, int count, int stride))
FLEX_ENTRY(void, NvFlexUnregisterOGLBuffer, (NvFlexBuffer* buffer))
FLEX_ENTRY(NvFlexSolver*, NvFlexCreateSolver, (NvFlexLibrary* library, const flex_solver_desc* desc))
FLEX_ENTRY(void, NvFlexDestroySolver, (NvFlexSolver* solver))
FLEX_ENTRY(void, NvFlexSetParams, (NvFlexSolver* solver, const flex_params* params))
FLEX_ENTRY(void, NvFlexSetParticles, (NvFlexSolver* solver, NvFlexBuffer* p, const flex_copy_desc* desc))
FLEX_ENTRY(void, NvFlexSetRestParticles, (NvFlexSolver* solver, NvFlexBuffer* p, const flex_copy_desc* desc))
FLEX_ENTRY(void, NvFlexSetVelocities, (NvFlexSolver* solver, NvFlexBuffer* v, const flex_copy_desc* desc))
FLEX_ENTRY(void, NvFlexSetPhases, (NvFlexSolver* solver, NvFlexBuffer* phases, const flex_copy_desc* desc))
FLEX_ENTRY(void, NvFlexSetActive, (NvFlexSolver* solver, NvFlexBuffer* indices, const flex_copy_desc* desc))
FLEX_ENTRY(void, NvFlexSetActiveCount, (NvFlexSolver* solver, int n))
FLEX_ENTRY(void, NvFlexSetSprings,
           (NvFlexSolver* solver, NvFlexBuffer* indices, NvFlexBuffer* lengths, NvFlexBuffer* stiffness, int n))
FLEX_ENTRY(void, NvFlexSetDynamicTriangles,
           (NvFlexSolver* solver, NvFlexBuffer* indices, NvFlexBuffer* normals, int n))
FLEX_ENTRY(void, NvFlexSetRigids,
           (NvFlexSolver* solver, NvFlexBuffer* offsets, NvFlexBuffer* indices, NvFlexBuffer* rest_positions,
            NvFlexBuffer* rest_normals, NvFlexBuffer* stiffness, NvFlexBuffer* thresholds, NvFlexBuffer* creeps,
            NvFlexBuffer* rotations, NvFlexBuffer* translations, int n, int index_n))
FLEX_ENTRY(void, NvFlexSetShapes,
           (NvFlexSolver* solver, NvFlexBuffer* geometry, NvFlexBuffer* positions, NvFlexBuffer* rotations,
            NvFlexBuffer* prev_positions, NvFlexBuffer* prev_rotations, NvFlexBuffer* flags, int n))
FLEX_ENTRY(void, NvFlexUpdateSolver, (NvFlexSolver* solver, float dt, int substeps, bool timers))
FLEX_ENTRY(void, NvFlexGetTimers, (NvFlexSolver* solver, flex_timers* timers))
FLEX_ENTRY(void, NvFlexGetParticles, (NvFlexSolver* solver, NvFlexBuffer* p, const flex_copy_desc* desc))
FLEX_ENTRY(void, NvFlexGetVelocities, (NvFlexSolver* solver, NvFlexBuffer* v, const flex_copy_desc* desc))
FLEX_ENTRY(void, NvFlexGetPhases, (NvFlexSolver* solver, NvFlexBuffer* phases, const flex_copy_desc* desc))
FLEX_ENTRY(void, NvFlexGetSmoothParticles, (NvFlexSolver* solver, NvFlexBuffer* p, const flex_copy_desc* desc))
FLEX_ENTRY(void, NvFlexGetDensities, (NvFlexSolver* solver, NvFlexBuffer* d, const flex_copy_desc* desc))
FLEX_ENTRY(void, NvFlexGetAnisotropy,
           (NvFlexSolver* solver, NvFlexBuffer* q1, NvFlexBuffer* q2, NvFlexBuffer* q3, const flex_copy_desc* desc))
FLEX_ENTRY(void, NvFlexGetNormals, (NvFlexSolver* solver, NvFlexBuffer* normals, const flex_copy_desc* desc))
FLEX_ENTRY(void, NvFlexGetRigids,
           (NvFlexSolver* solver, NvFlexBuffer* offsets, NvFlexBuffer* indices, NvFlexBuffer* rest_positions,
            NvFlexBuffer* rest_normals, NvFlexBuffer* stiffness, NvFlexBuffer* thresholds, NvFlexBuffer* creeps,
            NvFlexBuffer* rotations, NvFlexBuffer* translations))
#endif
#ifdef CUDA_ENTRY
CUDA_ENTRY(int, cudaGraphicsGLRegisterBuffer, (cuda_resource** resource, unsigned int buffer, unsigned int flags))
CUDA_ENTRY(int, cudaGraphicsUnregisterResource, (cuda_resource* resource))
CUDA_ENTRY(int, cudaGraphicsMapResources, (int count, cuda_resource** resources, void* stream))
CUDA_ENTRY(int, cudaGraphicsResourceGetMappedPointer, (void** pointer, size_t* size, cuda_resource* resource))
CUDA_ENTRY(int, cudaMemcpy, (void* dst, const void* src, size_t count, int kind))
CUDA_ENTRY(int, cudaGraphicsUnmapResources, (int count, cuda_resource** resources, void* stream))
#endif
