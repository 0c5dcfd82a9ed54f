// The entry points of DUOLib that the DUO3D kind calls, in the binding's
// order: DUO3D_ENTRY(result, name, arguments). Included with different
// macros by the binding and by the tests' stand-in library. No include
// guard.
DUO3D_ENTRY(const char*, GetLibVersion, ())
DUO3D_ENTRY(bool, OpenDUO, (duo3d_handle * duo))
DUO3D_ENTRY(bool, CloseDUO, (duo3d_handle duo))
DUO3D_ENTRY(int, EnumerateResolutions,
            (duo3d_resolution * list, int list_size, int width, int height, int binning, float frame_rate))
DUO3D_ENTRY(bool, StartDUO, (duo3d_handle duo, duo3d_frame_fn callback, void* context, bool master))
DUO3D_ENTRY(bool, StopDUO, (duo3d_handle duo))
DUO3D_ENTRY(bool, __DUOParamSet__, (duo3d_handle duo, int parameter, ...))
DUO3D_ENTRY(bool, __DUOParamGet__, (duo3d_handle duo, int parameter, ...))
