// The entry points of DUOLib and of Dense3D that the DUO3D kind calls, in
// the bindings' order: DUO3D_ENTRY / DENSE3D_ENTRY(result, name, arguments). Included with different
// macros by the binding and by the tests' stand-in library. No include
// guard.
#ifdef DUO3D_ENTRY
DUO3D_ENTRY(const char*, GetLibVersion, ())
DUO3D_ENTRY(bool, OpenDUO, (duo3d_handle * duo))
DUO3D_ENTRY(bool, CloseDUO, (duo3d_handle duo))
DUO3D_ENTRY(int, EnumerateResolutions,
            (duo3d_resolution * list, int list_size, int width, int height, int binning, float frame_rate))
DUO3D_ENTRY(bool, StartDUO, (duo3d_handle duo, duo3d_frame_fn callback, void* context, bool master))
DUO3D_ENTRY(bool, StopDUO, (duo3d_handle duo))
DUO3D_ENTRY(bool, __DUOParamSet__, (duo3d_handle duo, int parameter, ...))
DUO3D_ENTRY(bool, __DUOParamGet__, (duo3d_handle duo, int parameter, ...))
#endif
#ifdef DENSE3D_ENTRY
DENSE3D_ENTRY(int, Dense3DGetErrorCode, ())
DENSE3D_ENTRY(const char*, Dense3DGetLibVersion, ())
DENSE3D_ENTRY(bool, Dense3DOpen, (dense3d_handle * dense3d))
DENSE3D_ENTRY(bool, Dense3DClose, (dense3d_handle dense3d))
DENSE3D_ENTRY(bool, Dense3DGetDepth,
              (dense3d_handle dense3d, const unsigned char* left, const unsigned char* right, float* disparity,
               float* depth_points))
DENSE3D_ENTRY(bool, Dense3DGetRectified,
              (dense3d_handle dense3d, const unsigned char** left, const unsigned char** right))
DENSE3D_ENTRY(bool, Dense3DSavePLY, (dense3d_handle dense3d, const char* file_name))
DENSE3D_ENTRY(bool, __Dense3DParamSet__, (dense3d_handle dense3d, int parameter, ...))
DENSE3D_ENTRY(bool, __Dense3DParamGet__, (dense3d_handle dense3d, int parameter, ...))
#endif
