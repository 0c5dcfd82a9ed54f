// The entry points of the FlyCapture2 C library that the FlyCapture2 kind
// calls, in binding order: FC2_CALL(result, name, parameters), each
// required; FC2_OPTIONAL(result, name, parameters), bound when present.
// Every entry answers an error code (0 success) unless its result says
// otherwise. The records are in capture/flycap2_lib.h. Included with both
// macros defined by the binding and by the tests' stand-in library; no
// include guard.
FC2_CALL(int, fc2CreateContext, (fc2_context * context))
FC2_CALL(int, fc2DestroyContext, (fc2_context context))
FC2_CALL(int, fc2GetLibraryVersion, (fc2_version * version))
FC2_CALL(int, fc2GetNumOfCameras, (fc2_context context, unsigned int* count))
FC2_CALL(int, fc2GetCameraFromIndex, (fc2_context context, unsigned int index, fc2_guid* guid))
FC2_CALL(int, fc2CreateGigEContext, (fc2_context * context))
FC2_CALL(int, fc2GetInterfaceTypeFromGuid, (fc2_context context, fc2_guid* guid, int* interface_type))
FC2_CALL(int, fc2Connect, (fc2_context context, fc2_guid* guid))
FC2_CALL(int, fc2Disconnect, (fc2_context context))
FC2_CALL(int, fc2StartCapture, (fc2_context context))
FC2_CALL(int, fc2StartCaptureCallback, (fc2_context context, fc2_image_callback callback, void* data))
FC2_CALL(int, fc2StopCapture, (fc2_context context))
FC2_CALL(int, fc2RetrieveBuffer, (fc2_context context, fc2_image* image))
FC2_CALL(int, fc2CreateImage, (fc2_image * image))
FC2_CALL(int, fc2DestroyImage, (fc2_image * image))
FC2_CALL(int, fc2ConvertImageTo, (int pixel_format, fc2_image* in, fc2_image* out))
FC2_CALL(int, fc2GetVideoModeAndFrameRateInfo,
         (fc2_context context, int video_mode, int frame_rate, int* supported))
FC2_CALL(int, fc2SetVideoModeAndFrameRate, (fc2_context context, int video_mode, int frame_rate))
FC2_CALL(int, fc2GetVideoModeAndFrameRate, (fc2_context context, int* video_mode, int* frame_rate))
FC2_CALL(int, fc2GetProperty, (fc2_context context, fc2_property* property))
FC2_CALL(int, fc2SetProperty, (fc2_context context, fc2_property* property))
FC2_CALL(int, fc2GetPropertyInfo, (fc2_context context, fc2_property_info* info))
FC2_CALL(int, fc2GetGigEProperty, (fc2_context context, fc2_gige_property* property))
FC2_CALL(int, fc2SetGigEProperty, (fc2_context context, const fc2_gige_property* property))
FC2_CALL(int, fc2SetConfiguration, (fc2_context context, fc2_config* config))
FC2_CALL(int, fc2GetFormat7Info, (fc2_context context, fc2_format7_info* info, int* supported))
FC2_CALL(int, fc2ValidateFormat7Settings,
         (fc2_context context, fc2_format7_settings* settings, int* valid, fc2_format7_packet_info* packet))
FC2_CALL(int, fc2SetFormat7ConfigurationPacket,
         (fc2_context context, fc2_format7_settings* settings, unsigned int packet_size))
FC2_CALL(int, fc2GetFormat7Configuration,
         (fc2_context context, fc2_format7_settings* settings, unsigned int* packet_size, float* percentage))
FC2_CALL(const char*, fc2ErrorToDescription, (int error))
FC2_OPTIONAL(int, fc2SetImageColorProcessing, (fc2_image * image, int method))
