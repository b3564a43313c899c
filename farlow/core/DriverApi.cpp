// The driver table, filled with Norrik's exports.
#include "farlow/core/DriverApi.h"

const NrkDriverApi& NorrikDriverApi() {
#define NRK_FN(name) &::Nrk##name,
  static const NrkDriverApi api = {
      NRK_FN(OpenDriver) NRK_FN(CloseDriver) NRK_FN(OpenCamera) NRK_FN(CloseCamera) NRK_FN(GetStatus)
      NRK_FN(GetConfig) NRK_FN(SetConfig) NRK_FN(GetImageProcessing) NRK_FN(SetImageProcessing)
      NRK_FN(GetOutputWindow) NRK_FN(SetOutputWindow) NRK_FN(AlbumSetActive) NRK_FN(AlbumGetAvailable)
      NRK_FN(AlbumSetAvailable) NRK_FN(AlbumGetAllName) NRK_FN(AlbumGetPictureName) NRK_FN(GetCameraPictInfo)
      NRK_FN(GetCameraPicture) NRK_FN(GetNativePicture) NRK_FN(DeletePicture) NRK_FN(TakePicture)
      NRK_FN(GetNativeCameraType) NRK_FN(GetNativePictInfo) NRK_FN(ProcNativePicture) NRK_FN(ProbePorts)};
#undef NRK_FN
  return api;
}

NrkDriverApi& Nrk() {
  static NrkDriverApi api = NorrikDriverApi();
  return api;
}
