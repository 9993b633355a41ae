/*
 * Holds the FBX reader objects that the whole import shares, and opens files with them.
 * createFbxSdk fills the three globals; destroyFbxSdk takes them down in reverse order and nulls
 * them, so calling it a second time does nothing. openFbxScene needs fbxManager and
 * fbxReaderOptions in place and makes a scene and a short-lived importer for each file.
 */
#include "import/fbx_sdk_objects.h"

#include <cstdio>

#include "platform/fbx/fbxsdk.h"

KFbxSdkManager* fbxManager = nullptr;
KFbxGeometryConverter* fbxGeometryConverter = nullptr;
KFbxStreamOptionsFbxReader* fbxReaderOptions = nullptr;

bool createFbxSdk() {
    fbxManager = KFbxSdkManager::CreateKFbxSdkManager();
    if (fbxManager == nullptr) {
        std::fprintf(stderr, "Unable to create the FBX SDK manager\n");
        return false;
    }
    fbxGeometryConverter = fbxManager->CreateKFbxGeometryConverter("");
    fbxReaderOptions = fbxManager->CreateKFbxStreamOptionsFbxReader("");
    return true;
}

void destroyFbxSdk() {
    // Destroyed in reverse order of creation, so the manager that made the others goes last.
    if (fbxReaderOptions != nullptr) fbxReaderOptions->Destroy();
    fbxReaderOptions = nullptr;
    if (fbxGeometryConverter != nullptr) fbxGeometryConverter->Destroy();
    fbxGeometryConverter = nullptr;
    if (fbxManager != nullptr) fbxManager->Destroy();
    fbxManager = nullptr;
}

KFbxScene* openFbxScene(const char* path) {
    KFbxScene* scene = fbxManager->CreateKFbxScene("");
    int sdkMajor, sdkMinor, sdkRevision;
    // Read up front so that it can be printed if the file's version turns out to be unsupported.
    KFbxSdkManager::GetFileFormatVersion(sdkMajor, sdkMinor, sdkRevision);

    KFbxImporter* importer = fbxManager->CreateKFbxImporter("");
    importer->SetFileFormat(fbxManager->GetIOPluginRegistry()->DetectReaderFileFormat(path));
    const bool initialised = importer->Initialize(path);
    int fileMajor, fileMinor, fileRevision;
    // Asked for even after a failed initialisation; it is printed only for the two version errors.
    importer->GetFileVersion(fileMajor, fileMinor, fileRevision);

    if (!initialised) {
        std::printf("Call to KFbxImporter::Initialize() failed.\n");
        std::printf("Error returned: %s\n\n", importer->GetLastErrorString());
        const int error = importer->GetLastErrorID();
        if (error == KFbxImporter::eFILE_VERSION_NOT_SUPPORTED_YET ||
            error == KFbxImporter::eFILE_VERSION_NOT_SUPPORTED_ANYMORE) {
            std::printf("FBX version number for this FBX SDK is %d.%d.%d\n", sdkMajor, sdkMinor, sdkRevision);
            std::printf("FBX version number for file %s is %d.%d.%d\n\n", path, fileMajor, fileMinor, fileRevision);
        }
    }
    // Also after a failed initialisation: the scene is then left empty, which
    // is what every caller expects of a file it cannot read.
    importer->Import(scene, fbxReaderOptions);
    // The importer is only needed for this one read; the scene outlives it and passes to the
    // caller.
    importer->Destroy();
    return scene;
}
