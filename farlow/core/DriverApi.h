// The camera driver's functions as the acquire library calls them: a table
// that points at Norrik's exports, so that tests can put a driver of their
// own in front of a call (a camera that refuses a width, say).
#pragma once
#include "norrik/Norrik.h"

struct NrkDriverApi {
#define NRK_FN(name) decltype(&::Nrk##name) name;
  NRK_FN(OpenDriver) NRK_FN(CloseDriver) NRK_FN(OpenCamera) NRK_FN(CloseCamera) NRK_FN(GetStatus)
  NRK_FN(GetConfig) NRK_FN(SetConfig) NRK_FN(GetImageProcessing) NRK_FN(SetImageProcessing)
  NRK_FN(GetOutputWindow) NRK_FN(SetOutputWindow) NRK_FN(AlbumSetActive) NRK_FN(AlbumGetAvailable)
  NRK_FN(AlbumSetAvailable) NRK_FN(AlbumGetAllName) NRK_FN(AlbumGetPictureName) NRK_FN(GetCameraPictInfo)
  NRK_FN(GetCameraPicture) NRK_FN(GetNativePicture) NRK_FN(DeletePicture) NRK_FN(TakePicture)
  NRK_FN(GetNativeCameraType) NRK_FN(GetNativePictInfo) NRK_FN(ProcNativePicture) NRK_FN(ProbePorts)
#undef NRK_FN
};

// The table in use; Norrik's own functions unless a test replaced some.
NrkDriverApi& Nrk();
// Norrik's own functions.
const NrkDriverApi& NorrikDriverApi();
