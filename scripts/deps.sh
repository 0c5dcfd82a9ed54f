#!/usr/bin/env bash
# Installs every Debian package that the build, the program and the tests need.
# Idempotent: only what is missing is installed.
set -euo pipefail

PACKAGES=(
  # tool chain
  build-essential g++ cmake ninja-build ccache pkg-config git ca-certificates
  lld  # the linker of every program (GNU ld takes seven times as long)
  python3  # the check of the folder order (scripts/check_layers.py)
  # tests
  libgtest-dev libgmock-dev xvfb xauth xdotool x11-utils x11-xserver-utils imagemagick
  libxfixes-dev  # the cursor the X server shows, read by the cursor tests
  locales  # a decimal-comma locale for the tests that numbers stay in the C locale
  # window, GL
  libx11-dev libxext-dev libxtst-dev libxinerama-dev libxrandr-dev libxi-dev libxss-dev
  libgl1-mesa-dev libglu1-mesa-dev libgl1-mesa-dri libglx-mesa0 libglew-dev mesa-utils
  # scripts
  libluajit-5.1-dev lua-socket
  libtbb-dev  # parallel loops
  libpoco-dev  # priority events
  ocl-icd-opencl-dev opencl-clhpp-headers pocl-opencl-icd  # OpenCL, PoCL as the CPU device in tests
  libopencv-imgproc-dev libopencv-photo-dev libopencv-video-dev libopencv-calib3d-dev  # image modules (OpenCV core, imgproc, photo, video, calib3d)
  clang libclang-rt-14-dev  # fuzzing (libFuzzer, sanitizers)
  libbenchmark-dev liblo-dev liblo-tools  # OSC codec benchmark and interoperation tests
  libyuv-dev  # pixel-conversion benchmark peer
  libfreeimage-dev  # image files (PNG, JPEG, TIFF ...): its header; the library is bound at first use
  librtmidi-dev  # MIDI ports (RtMidi on the ALSA sequencer)
  libopenexr-dev libimath-dev  # EXR image files
  libcups2-dev  # printing
  libv4l-dev  # cameras: V4L2 through libv4l2 (MJPG-only cameras also offer RGB and YUV); ffmpeg makes their test frames
  libcurl4-openssl-dev  # HTTP requests of scripts
  rapidjson-dev  # JSON texts of scripts
  libbullet-dev  # rigid-body physics of the physics module
  socat python3-serial  # serial devices end to end: a pseudo-terminal pair and a reader on it
  freeglut3-dev  # the Roman stroke font's glyph data (no GLUT function is called)
  libftgl-dev libfreetype-dev fonts-dejavu-core  # outline fonts (FTGL on FreeType), a font for the tests
  libutfcpp-dev libunibreak-dev  # distance-field fonts: UTF-8 decoding, line-break opportunities
  libhidapi-dev libftdi1-dev  # HID probe (hidapi) and FTDI bit-bang chips (libftdi1), bound at run time
  libusb-1.0-0-dev  # the Kinect's own USB driver (libusb-1.0, bound at run time)
  libtinyxml-dev  # XML files read by scripts and the SVG import
  portaudio19-dev libsndfile1-dev libfftw3-dev  # sound devices (PortAudio on ALSA), sound files, spectra
  libcgal-dev  # constrained Delaunay triangulation of imported SVG shapes
  libmediainfo0v5  # movie file information, bound at run time
  libddcutil4  # monitor power through DDC/CI (ddcutil's library), bound at run time
  zenity  # the file and folder dialogs (Open, Save, Choose a folder) are zenity windows
  systemd  # systemctl: the machine's power off and reboot (only when the preference allows it)
  libspnav0 spacenavd  # 3D mice: spacenavd's client library, bound at run time, and the daemon that reads the device
  libxnvctrl0  # NVIDIA boards: the NV-CONTROL X extension's client library, bound at run time
  libassimp-dev  # FBX scenes and BVH motion files (Assimp)
  assimp-utils  # tests: the assimp command makes FBX fixtures from small text scenes
  ffmpeg  # the tests' movie files and image series (ffprobe checks recordings)
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev  # movie files: demuxing, decoding, pixel conversion, sound resampling
  libopencv-videoio-dev  # the video writer module (cv::VideoWriter on FFmpeg)
  libdlib-dev libdlib-data  # face detection and the 68-point landmark predictor
  opencv-data python3-skimage  # Haar cascade files, the tests' portrait photo (astronaut.png)
  libblas3 liblapack3  # the reference BLAS and LAPACK: the quit-signal tests run the program on them
  libopenblas0-pthread  # OpenBLAS's pthread build (a thread pool started at load): the quit-signal tests run the program on it as well as on the reference BLAS
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi

# The BLAS and LAPACK the machine's programs use: installing OpenBLAS makes
# it the system's choice; the tests name the build they run on by its path,
# so a machine that had chosen another keeps it.
MULTIARCH="$(gcc -print-multiarch 2>/dev/null || true)"
BLAS_LINKS=()
if [ -n "$MULTIARCH" ]; then
  BLAS_LINKS=("libblas.so.3-$MULTIARCH" "liblapack.so.3-$MULTIARCH")
fi
declare -A blas_before=()
for link in "${BLAS_LINKS[@]}"; do
  blas_before[$link]="$(update-alternatives --query "$link" 2>/dev/null | sed -n 's/^Value: //p' || true)"
done

if [ "${#missing[@]}" -gt 0 ]; then
  echo "deps: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

for link in "${BLAS_LINKS[@]}"; do
  before="${blas_before[$link]}"
  now="$(update-alternatives --query "$link" 2>/dev/null | sed -n 's/^Value: //p' || true)"
  if [ -n "$before" ] && [ "$before" != "$now" ] && [ -e "$before" ]; then
    echo "deps: $link stays $before"
    $SUDO update-alternatives --quiet --set "$link" "$before"
  fi
done

# The decimal-comma locale of the tests (generated once).
TEST_LOCALE="de_DE.UTF-8"
if ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
  echo "deps: generating the locale $TEST_LOCALE"
  if [ -f /etc/locale.gen ] && grep -qE "^# *$TEST_LOCALE UTF-8" /etc/locale.gen; then
    $SUDO sed -i -E "s/^# *($TEST_LOCALE UTF-8)/\1/" /etc/locale.gen
  elif ! grep -qs "^$TEST_LOCALE UTF-8" /etc/locale.gen; then
    echo "$TEST_LOCALE UTF-8" | $SUDO tee -a /etc/locale.gen >/dev/null
  fi
  $SUDO locale-gen
fi
