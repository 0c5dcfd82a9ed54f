// The entry points of librealsense2's C interface that the RealSense kind
// calls, one row each: REALSENSE_ENTRY(result, name, arguments). Included
// with different macros by the binding (its pointers, its name table) and by
// the tests' stand-in library (its definitions). No include guard.
REALSENSE_ENTRY(rs2_context*, rs2_create_context, (int api_version, rs2_error** error))
REALSENSE_ENTRY(void, rs2_delete_context, (rs2_context* context))
REALSENSE_ENTRY(rs2_device_list*, rs2_query_devices, (const rs2_context* context, rs2_error** error))
REALSENSE_ENTRY(int, rs2_get_device_count, (const rs2_device_list* list, rs2_error** error))
REALSENSE_ENTRY(rs2_device*, rs2_create_device, (const rs2_device_list* list, int index, rs2_error** error))
REALSENSE_ENTRY(void, rs2_delete_device_list, (rs2_device_list* list))
REALSENSE_ENTRY(void, rs2_delete_device, (rs2_device* device))
REALSENSE_ENTRY(int, rs2_supports_device_info, (const rs2_device* device, int info, rs2_error** error))
REALSENSE_ENTRY(const char*, rs2_get_device_info, (const rs2_device* device, int info, rs2_error** error))
REALSENSE_ENTRY(rs2_sensor_list*, rs2_query_sensors, (const rs2_device* device, rs2_error** error))
REALSENSE_ENTRY(int, rs2_get_sensors_count, (const rs2_sensor_list* list, rs2_error** error))
REALSENSE_ENTRY(rs2_sensor*, rs2_create_sensor, (const rs2_sensor_list* list, int index, rs2_error** error))
REALSENSE_ENTRY(void, rs2_delete_sensor_list, (rs2_sensor_list* list))
REALSENSE_ENTRY(void, rs2_delete_sensor, (rs2_sensor* sensor))
REALSENSE_ENTRY(int, rs2_supports_sensor_info, (const rs2_sensor* sensor, int info, rs2_error** error))
REALSENSE_ENTRY(const char*, rs2_get_sensor_info, (const rs2_sensor* sensor, int info, rs2_error** error))
REALSENSE_ENTRY(int, rs2_is_sensor_extendable_to, (const rs2_sensor* sensor, int extension, rs2_error** error))
REALSENSE_ENTRY(float, rs2_get_depth_scale, (rs2_sensor* sensor, rs2_error** error))
REALSENSE_ENTRY(int, rs2_supports_option, (const rs2_options* options, int option, rs2_error** error))
REALSENSE_ENTRY(float, rs2_get_option, (const rs2_options* options, int option, rs2_error** error))
REALSENSE_ENTRY(void, rs2_set_option, (const rs2_options* options, int option, float value, rs2_error** error))
REALSENSE_ENTRY(void, rs2_get_option_range,
                (const rs2_options* options, int option, float* min, float* max, float* step, float* def,
                 rs2_error** error))
REALSENSE_ENTRY(const char*, rs2_get_option_description, (const rs2_options* options, int option, rs2_error** error))
REALSENSE_ENTRY(const char*, rs2_option_to_string, (int option))
REALSENSE_ENTRY(rs2_stream_profile_list*, rs2_get_stream_profiles, (rs2_sensor* sensor, rs2_error** error))
REALSENSE_ENTRY(int, rs2_get_stream_profiles_count, (const rs2_stream_profile_list* list, rs2_error** error))
REALSENSE_ENTRY(const rs2_stream_profile*, rs2_get_stream_profile,
                (const rs2_stream_profile_list* list, int index, rs2_error** error))
REALSENSE_ENTRY(void, rs2_get_stream_profile_data,
                (const rs2_stream_profile* profile, int* stream, int* format, int* index, int* unique_id,
                 int* framerate, rs2_error** error))
REALSENSE_ENTRY(void, rs2_delete_stream_profiles_list, (rs2_stream_profile_list* list))
REALSENSE_ENTRY(int, rs2_stream_profile_is, (const rs2_stream_profile* profile, int extension, rs2_error** error))
REALSENSE_ENTRY(void, rs2_get_video_stream_resolution,
                (const rs2_stream_profile* profile, int* width, int* height, rs2_error** error))
REALSENSE_ENTRY(void, rs2_get_video_stream_intrinsics,
                (const rs2_stream_profile* profile, rs2_intrinsics* intrinsics, rs2_error** error))
REALSENSE_ENTRY(void, rs2_fov, (const rs2_intrinsics* intrinsics, float* to_fov))
REALSENSE_ENTRY(const char*, rs2_stream_to_string, (int stream))
REALSENSE_ENTRY(const char*, rs2_format_to_string, (int format))
REALSENSE_ENTRY(void, rs2_log_to_console, (int min_severity, rs2_error** error))
REALSENSE_ENTRY(const char*, rs2_get_failed_function, (const rs2_error* error))
REALSENSE_ENTRY(const char*, rs2_get_failed_args, (const rs2_error* error))
REALSENSE_ENTRY(const char*, rs2_get_error_message, (const rs2_error* error))
REALSENSE_ENTRY(void, rs2_free_error, (rs2_error* error))
REALSENSE_ENTRY(rs2_pipeline*, rs2_create_pipeline, (rs2_context* context, rs2_error** error))
REALSENSE_ENTRY(void, rs2_delete_pipeline, (rs2_pipeline* pipeline))
REALSENSE_ENTRY(void, rs2_pipeline_stop, (rs2_pipeline* pipeline, rs2_error** error))
REALSENSE_ENTRY(rs2_pipeline_profile*, rs2_pipeline_start_with_config_and_callback,
                (rs2_pipeline* pipeline, rs2_config* config, rs2_frame_callback_ptr on_frame, void* user,
                 rs2_error** error))
REALSENSE_ENTRY(rs2_stream_profile_list*, rs2_pipeline_profile_get_streams,
                (rs2_pipeline_profile* profile, rs2_error** error))
REALSENSE_ENTRY(void, rs2_delete_pipeline_profile, (rs2_pipeline_profile* profile))
REALSENSE_ENTRY(rs2_config*, rs2_create_config, (rs2_error** error))
REALSENSE_ENTRY(void, rs2_delete_config, (rs2_config* config))
REALSENSE_ENTRY(void, rs2_config_enable_stream,
                (rs2_config* config, int stream, int index, int width, int height, int format, int framerate,
                 rs2_error** error))
REALSENSE_ENTRY(void, rs2_config_enable_device, (rs2_config* config, const char* serial, rs2_error** error))
REALSENSE_ENTRY(rs2_pipeline_profile*, rs2_config_resolve,
                (rs2_config* config, rs2_pipeline* pipeline, rs2_error** error))
REALSENSE_ENTRY(int, rs2_is_frame_extendable_to, (const rs2_frame* frame, int extension, rs2_error** error))
REALSENSE_ENTRY(int, rs2_embedded_frames_count, (rs2_frame* composite, rs2_error** error))
REALSENSE_ENTRY(rs2_frame*, rs2_extract_frame, (rs2_frame* composite, int index, rs2_error** error))
REALSENSE_ENTRY(const rs2_stream_profile*, rs2_get_frame_stream_profile, (const rs2_frame* frame, rs2_error** error))
REALSENSE_ENTRY(const void*, rs2_get_frame_data, (const rs2_frame* frame, rs2_error** error))
REALSENSE_ENTRY(void, rs2_release_frame, (rs2_frame* frame))
