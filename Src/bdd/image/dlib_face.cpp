// The dlib face module, loaded once for the process.
#include "bdd/image/dlib_face.h"

#include "platform/program_module.h"

const dlib_face_calls* dlib_face(std::string* error)
{
    static program_module module(DLIB_FACE_MODULE, "qvk_dlib_face");
    return static_cast<const dlib_face_calls*>(module.table(error));
}
