// The entry points of the FlyCapture library ("PGRFlyCapture", 21) and of
// its dialog library ("pgrflycapturegui", 5), in the bindings' order:
// FLYCAP_ENTRY / FLYCAP_GUI_ENTRY(result, name, arguments). Included with
// different macros by the bindings and by the tests' stand-in libraries.
// Every entry answers an error code (0 success) unless its result says
// otherwise. No include guard.
#ifdef FLYCAP_ENTRY
FLYCAP_ENTRY(int, flycaptureBusCameraCount, (unsigned int* count))
FLYCAP_ENTRY(unsigned int, flycaptureGetLibraryVersion, ())
FLYCAP_ENTRY(int, flycaptureBusEnumerateCamerasEx, (flycap_camera_entry* entries, unsigned int* count))
FLYCAP_ENTRY(int, flycaptureSetCameraPropertyEx,
             (flycap_context context, int property, int one_push, int on_off, int automatic, int value_a, int value_b))
FLYCAP_ENTRY(int, flycaptureQueryCustomImageEx,
             (flycap_context context, unsigned int mode, int* available, unsigned int* max_width,
              unsigned int* max_height, unsigned int* width_unit, unsigned int* height_unit,
              unsigned int* left_unit, unsigned int* top_unit, unsigned int* pixel_formats))
FLYCAP_ENTRY(const char*, flycaptureErrorToString, (int error))
FLYCAP_ENTRY(int, flycaptureStartCustomImage,
             (flycap_context context, unsigned int mode, unsigned int left, unsigned int top, unsigned int width,
              unsigned int height, float bandwidth_percent, unsigned int pixel_format))
FLYCAP_ENTRY(int, flycaptureCheckVideoMode, (flycap_context context, int video_mode, int frame_rate, int* supported))
FLYCAP_ENTRY(int, flycaptureStart, (flycap_context context, int video_mode, int frame_rate))
FLYCAP_ENTRY(int, flycaptureStop, (flycap_context context))
FLYCAP_ENTRY(int, flycaptureDestroyContext, (flycap_context context))
FLYCAP_ENTRY(int, flycaptureCreateContext, (flycap_context * context))
FLYCAP_ENTRY(int, flycaptureInitializeFromSerialNumber, (flycap_context context, unsigned int serial))
FLYCAP_ENTRY(int, flycaptureInitialize, (flycap_context context, unsigned int index))
FLYCAP_ENTRY(int, flycaptureSetGrabTimeoutEx, (flycap_context context, unsigned long timeout))
FLYCAP_ENTRY(int, flycaptureGetImageTimestamping, (flycap_context context, int* on))
FLYCAP_ENTRY(int, flycaptureSetImageTimestamping, (flycap_context context, int on))
FLYCAP_ENTRY(int, flycaptureGetCameraInfo, (flycap_context context, flycap_camera_info* info))
FLYCAP_ENTRY(int, flycaptureGrabImage2, (flycap_context context, flycap_image* image))
FLYCAP_ENTRY(int, flycaptureConvertImage, (flycap_context context, const flycap_image* in, flycap_image* out))
FLYCAP_ENTRY(int, flycaptureParseImageTimestamp,
             (flycap_context context, const unsigned char* data, unsigned int* seconds, unsigned int* cycle_count,
              unsigned int* cycle_offset))
#endif
#ifdef FLYCAP_GUI_ENTRY
FLYCAP_GUI_ENTRY(int, pgrcamguiCreateContext, (flycap_gui_context * context))
FLYCAP_GUI_ENTRY(int, pgrcamguiShowCameraSelectionModal,
                 (flycap_gui_context gui, flycap_context context, unsigned long* serial, int* status))
FLYCAP_GUI_ENTRY(int, pgrcamguiToggleSettingsWindowState, (flycap_gui_context gui, void* parent_window))
FLYCAP_GUI_ENTRY(int, pgrcamguiInitializeSettingsDialog, (flycap_gui_context gui, flycap_context context))
FLYCAP_GUI_ENTRY(int, pgrcamguiDestroyContext, (flycap_gui_context gui))
#endif
