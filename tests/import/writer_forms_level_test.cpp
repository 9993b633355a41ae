// Levels saved by other modelling tools than Blender, in the forms those
// tools write: an ASCII level whose texture is embedded in it (the value
// lists of its content going on over many lines), and a binary level whose
// header holds a thumbnail (an array of bytes) and whose sound settings are
// signed bytes. Each loads its mesh with no error line, exactly as the same
// level without those records would.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "fbx_binary_writer.h"
#include "import/level_import.h"
#include "import_world.h"

namespace importtest {
namespace {

using fbxwrite::Record;

const std::string kRule = "======================\n";

std::string levelLines(const char* node) {
  return kRule + "Importing FBX Level...\n\tImporting FBX Node: " + node + "\n\tType: eMESH\n" + kRule;
}

// A cube of 2 units: 8 corners, 6 quads.
const char* kCubeVertices = "-1,-1,-1,1,-1,-1,1,1,-1,-1,1,-1,-1,-1,1,1,-1,1,1,1,1,-1,1,1";
const char* kCubeIndices = "0,3,2,-2,4,5,6,-8,0,1,5,-5,2,3,7,-7,0,4,7,-4,1,2,6,-6";

// As 3ds Max and Maya embed a texture: "Content: ," and the data on the
// lines below, each a string ending with a comma but the last.
std::string asciiLevelWithEmbeddedTexture() {
  std::string content;
  for (int line = 0; line < 40; ++line)
    content += std::string(line ? ",\n" : "") + "\t\t\t\"" + std::string(1000, "AQgw"[line % 4]) + "\"";
  return std::string(
             "; FBX 7.3.0 project file\n"
             "FBXHeaderExtension:  {\n\tFBXHeaderVersion: 1003\n\tFBXVersion: 7300\n}\n"
             "Objects:  {\n"
             "\tModel: 100, \"Model::XBbox01\", \"Mesh\" {\n\t\tVersion: 232\n\t}\n"
             "\tGeometry: 200, \"Geometry::XBbox01\", \"Mesh\" {\n"
             "\t\tVertices: *24 {\n\t\t\ta: ") +
         kCubeVertices + "\n\t\t}\n\t\tPolygonVertexIndex: *24 {\n\t\t\ta: " + kCubeIndices +
         "\n\t\t}\n"
         "\t\tLayerElementUV: 0 {\n\t\t\tMappingInformationType: \"ByPolygonVertex\"\n"
         "\t\t\tReferenceInformationType: \"IndexToDirect\"\n"
         "\t\t\tUV: *8 {\n\t\t\t\ta: 0,0,1,0,1,1,0,1\n\t\t\t}\n"
         "\t\t\tUVIndex: *24 {\n\t\t\t\ta: 0,1,2,3,0,1,2,3,0,1,2,3,0,1,2,3,0,1,2,3,0,1,2,3\n\t\t\t}\n\t\t}\n"
         "\t}\n"
         "\tMaterial: 300, \"Material::Wood\", \"\" {\n\t\tShadingModel: \"phong\"\n\t}\n"
         "\tTexture: 400, \"Texture::Wood\", \"\" {\n\t\tType: \"TextureVideoClip\"\n"
         "\t\tFileName: \"C:\\maps\\wood.tga\"\n\t\tRelativeFilename: \"maps\\wood.tga\"\n\t}\n"
         "\tVideo: 500, \"Video::Wood\", \"Clip\" {\n\t\tType: \"Clip\"\n"
         "\t\tFilename: \"C:\\maps\\wood.tga\"\n\t\tRelativeFilename: \"maps\\wood.tga\"\n"
         "\t\tContent: ,\n" +
         content +
         "\n\t}\n"
         "}\n"
         "Connections:  {\n"
         "\tC: \"OO\",100,0\n\tC: \"OO\",200,100\n\tC: \"OO\",300,100\n"
         "\tC: \"OP\",400,300, \"DiffuseColor\"\n\tC: \"OO\",500,400\n"
         "}\n";
}

std::vector<double> numbers(const char* list) {
  std::vector<double> out;
  for (const char* p = list; *p != '\0';) {
    char* end = nullptr;
    out.push_back(std::strtod(p, &end));
    p = *end == ',' ? end + 1 : end;
  }
  return out;
}

// As MotionBuilder and 3ds Max write a thumbnail into the header, and Maya a
// sound's settings: an array of bytes and signed bytes.
std::vector<uint8_t> binaryLevelWithThumbnail() {
  Record header("FBXHeaderExtension");
  header.child(Record("FBXHeaderVersion")).i32(1003);
  header.child(Record("FBXVersion")).i32(7400);
  Record& thumbnail = header.child(Record("Thumbnail"));
  thumbnail.child(Record("Version")).i32(100);
  thumbnail.child(Record("Format")).i32(2);
  thumbnail.child(Record("Size")).i32(8).i32(8);
  thumbnail.child(Record("Encoding")).i32(0);
  std::vector<uint8_t> image(8 * 8 * 4);
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 37);
  thumbnail.child(Record("ImageData")).bytes('c', image, true);

  Record objects("Objects");
  Record& model = objects.child(Record("Model"));
  model.i64(100).objectName("XBbox02", "Model").str("Mesh");
  model.child(Record("Version")).i32(232);
  Record& geometry = objects.child(Record("Geometry"));
  geometry.i64(200).objectName("XBbox02", "Geometry").str("Mesh");
  geometry.child(Record("Vertices")).doubles(numbers(kCubeVertices));
  std::vector<int32_t> indices;
  for (double v : numbers(kCubeIndices)) indices.push_back(static_cast<int32_t>(v));
  geometry.child(Record("PolygonVertexIndex")).ints(indices);
  Record& sound = objects.child(Record("AudioLayer"));
  sound.i64(300).objectName("Mix", "AudioLayer").str("");
  sound.child(Record("Volume")).byte('Z', 0x9C);  // -100
  sound.child(Record("Mute")).byte('B', 0);

  Record connections("Connections");
  connections.child(Record("C")).str("OO").i64(100).i64(0);
  connections.child(Record("C")).str("OO").i64(200).i64(100);
  return fbxwrite::fileBytes({header, objects, connections});
}

class WriterFormsLevel : public ImportWorld {};

TEST_F(WriterFormsLevel, AsciiLevelWithAnEmbeddedTextureLoadsItsMesh) {
  install("textures/wood.tga", "textures/wood.tga");
  std::ofstream(LEVEL_PATH) << asciiLevelWithEmbeddedTexture();
  importLevelFile(LEVEL_PATH);
  EXPECT_EQ(printed, levelLines("XBbox01"));
  ASSERT_EQ(levelActors().size(), 1u);
  const GeActor& box = *levelActors()[0];
  EXPECT_EQ(box.tag, "01");
  EXPECT_EQ(box.geometry->data->drawCount, 36u) << "six quads, twelve triangles";
  EXPECT_NE(box.texture, nullptr) << "textures/wood.tga, as the texture's file name says";
}

TEST_F(WriterFormsLevel, BinaryLevelWithAThumbnailInItsHeaderLoadsItsMesh) {
  const std::vector<uint8_t> bytes = binaryLevelWithThumbnail();
  std::ofstream(LEVEL_PATH, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  importLevelFile(LEVEL_PATH);
  EXPECT_EQ(printed, levelLines("XBbox02"));
  ASSERT_EQ(levelActors().size(), 1u);
  EXPECT_EQ(levelActors()[0]->tag, "02");
  EXPECT_EQ(levelActors()[0]->geometry->data->drawCount, 36u);
}

}  // namespace
}  // namespace importtest
