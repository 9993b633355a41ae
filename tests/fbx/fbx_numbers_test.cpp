// What the import relies on of the reader, pinned to the numbers and values
// themselves rather than to the reader's own names for them: node-attribute
// type numbers and importer error numbers, every Euler rotation order, and
// the FBX class defaults of what a file (or its templates) may leave out.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "fbx_test_util.h"
#include "platform/fbx/fbx_document.h"
#include "platform/fbx/fbx_load.h"

namespace {

const char* kHead =
    "; FBX 7.4.0 project file\n"
    "FBXHeaderExtension:  {\n FBXHeaderVersion: 1003\n FBXVersion: 7400\n}\n";

// A scene read from ASCII text; fails the test when it does not load.
class TextScene {
public:
    explicit TextScene(const std::string& body) : scene_("") {
        const std::string text = std::string(kHead) + body;
        const fbxfile::LoadResult result = fbxfile::loadFromBytes(std::vector<uint8_t>(text.begin(), text.end()), scene_);
        EXPECT_EQ(result.errorId, 0) << result.errorText;
    }
    KFbxNode* node(const char* name) {
        KFbxNode* root = scene_.GetRootNode();
        for (int i = 0; i < root->GetChildCount(); ++i)
            if (std::string(root->GetChild(i)->GetName()) == name) return root->GetChild(i);
        ADD_FAILURE() << "no node " << name;
        return nullptr;
    }

private:
    KFbxScene scene_;
};

// The numbers the level import prints as type texts (and the kinds a file
// names them by).
TEST(FbxNumbers, NodeAttributeTypesAreTheNumbersTheImportPrints) {
    struct Kind {
        const char* kind;
        int number;
    };
    const Kind kinds[] = {{"Null", 1},     {"Marker", 2},           {"LimbNode", 3},        {"Camera", 7},
                          {"Light", 9},    {"OpticalReference", 10}, {"OpticalMarker", 11}, {"Boundary", 15},
                          {"Unheard", 0}};
    std::string objects = "Objects:  {\n";
    std::string connections = "Connections:  {\n";
    int id = 100;
    for (const Kind& k : kinds) {
        objects += " NodeAttribute: " + std::to_string(id) + ", \"NodeAttribute::" + k.kind + "\", \"" + k.kind + "\" {\n }\n";
        objects += " Model: " + std::to_string(id + 1) + ", \"Model::" + k.kind + "\", \"" + k.kind + "\" {\n }\n";
        connections += " C: \"OO\"," + std::to_string(id + 1) + ",0\n C: \"OO\"," + std::to_string(id) + "," +
                       std::to_string(id + 1) + "\n";
        id += 2;
    }
    objects += " Geometry: 900, \"Geometry::Mesh\", \"Mesh\" {\n  Vertices: *9 {\n   a: 0,0,0,1,0,0,0,1,0\n  }\n"
               "  PolygonVertexIndex: *3 {\n   a: 0,1,-3\n  }\n }\n Model: 901, \"Model::Mesh\", \"Mesh\" {\n }\n";
    connections += " C: \"OO\",901,0\n C: \"OO\",900,901\n";
    TextScene scene(objects + "}\n" + connections + "}\n");
    for (const Kind& k : kinds) {
        KFbxNode* node = scene.node(k.kind);
        ASSERT_NE(node, nullptr);
        ASSERT_NE(node->GetNodeAttribute(), nullptr) << k.kind;
        EXPECT_EQ(static_cast<int>(node->GetNodeAttribute()->GetAttributeType()), k.number) << k.kind;
    }
    EXPECT_EQ(static_cast<int>(scene.node("Mesh")->GetNodeAttribute()->GetAttributeType()), 4);
    EXPECT_EQ(static_cast<int>(KFbxNodeAttribute::eCONSTRAINT), 12) << "no FBX 7 file names one";
}

// Error 1: the file is newer than the reader; 2: older than it reads.
TEST(FbxNumbers, ImporterErrorNumbersForVersions) {
    struct Case {
        const char* text;
        int errorId;
    };
    const Case cases[] = {
        {"FBXHeaderExtension: {\n FBXVersion: 7800\n}\n", 1},
        {"; FBX 6.1.0 project file\nFBXHeaderExtension: {\n FBXVersion: 6100\n}\n", 2},
        {"FBXHeaderExtension: {\n FBXVersion: 7400\n}\n", 0},
    };
    for (const Case& c : cases) {
        KFbxScene scene("");
        const std::string text = c.text;
        EXPECT_EQ(fbxfile::loadFromBytes(std::vector<uint8_t>(text.begin(), text.end()), scene).errorId, c.errorId)
            << c.text;
    }
}

// A right-handed turn of a point about axis 0 (x), 1 (y) or 2 (z).
KFbxVector4 turned(const KFbxVector4& p, int axis, double degrees) {
    const double a = degrees * 3.14159265358979323846 / 180.0, c = std::cos(a), s = std::sin(a);
    const int i = (axis + 1) % 3, j = (axis + 2) % 3;
    KFbxVector4 r = p;
    r[i] = c * p[i] - s * p[j];
    r[j] = s * p[i] + c * p[j];
    return r;
}

// "RotationOrder" 0 to 5 is Euler XYZ, XZY, YZX, YXZ, ZXY, ZYX: the first
// letter's turn applies first.
TEST(FbxNumbers, EveryRotationOrderTurnsInItsOrder) {
    const int axes[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 2, 0}, {1, 0, 2}, {2, 0, 1}, {2, 1, 0}};
    const double angles[3] = {30, 45, 60};
    std::string objects = "Objects:  {\n", connections = "Connections:  {\n";
    for (int order = 0; order < 6; ++order) {
        const std::string id = std::to_string(100 + order);
        objects += " Model: " + id + ", \"Model::Order" + std::to_string(order) + "\", \"Null\" {\n  Properties70:  {\n" +
                   "   P: \"RotationOrder\", \"enum\", \"\", \"\"," + std::to_string(order) + "\n" +
                   "   P: \"Lcl Rotation\", \"Lcl Rotation\", \"\", \"A\",30,45,60\n  }\n }\n";
        connections += " C: \"OO\"," + id + ",0\n";
    }
    TextScene scene(objects + "}\n" + connections + "}\n");
    const KFbxVector4 point(1, 2, 3);
    for (int order = 0; order < 6; ++order) {
        KFbxVector4 expected = point;
        for (int k = 0; k < 3; ++k) expected = turned(expected, axes[order][k], angles[axes[order][k]]);
        KFbxNode* node = scene.node(("Order" + std::to_string(order)).c_str());
        ASSERT_NE(node, nullptr);
        SCOPED_TRACE(order);
        EXPECT_VEC3_NEAR(node->GetGlobalFromDefaultTake().MultT(point), expected[0], expected[1], expected[2], 1e-12);
    }
}

// Numbers that are not finite, in every spelling the C runtimes print them
// with, and numbers beyond float range are read as they are, never as the
// property's default: the import refuses such a node only when it sees the
// value. They are read so in property lists and in arrays alike.
TEST(FbxNumbers, NotFiniteAndHugeNumbersAreReadAsTheyAre) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* text;
        double value;  // NaN: not a number
    };
    const Case cases[] = {
        // printf's words, with or without a sign, in any case.
        {"nan", NAN}, {"-nan", NAN}, {"+nan", NAN}, {"NaN", NAN}, {"NAN", NAN}, {"-NaN", NAN},
        {"inf", inf}, {"-inf", -inf}, {"+inf", inf}, {"INF", inf}, {"infinity", inf}, {"-INFINITY", -inf},
        {"Infinity", inf},
        // A NaN with its payload, as newer Microsoft runtimes and glibc print it.
        {"nan(ind)", NAN}, {"-nan(ind)", NAN}, {"nan(snan)", NAN}, {"NAN(0x7ff8_1)", NAN}, {"nan()", NAN},
        // The older Microsoft runtime, with any digits after the letters.
        {"1.#INF", inf}, {"-1.#INF", -inf}, {"+1.#INF", inf}, {"1.#INF00", inf}, {"-1.#IND", NAN},
        {"-1.#IND00", NAN}, {"1.#QNAN", NAN}, {"1.#QNAN0", NAN}, {"-1.#QNAN", NAN}, {"1.#SNAN", NAN},
        {"1.#NAN", NAN}, {"1.#inf", inf},
        // Finite numbers, beyond float range and within it.
        {"1e39", 1e39}, {"-1e39", -1e39}, {"7", 7}, {"-2.5e-3", -2.5e-3},
    };
    std::string objects = "Objects:  {\n", connections = "Connections:  {\n";
    int id = 100;
    for (const Case& c : cases) {
        // The value in the middle of each triple, after a comma and before one.
        objects += " Model: " + std::to_string(id) + ", \"Model::N" + std::to_string(id) + "\", \"Null\" {\n"
                   "  Properties70:  {\n   P: \"Lcl Translation\", \"Lcl Translation\", \"\", \"A\",2," + c.text +
                   ",3\n   P: \"Lcl Scaling\", \"Lcl Scaling\", \"\", \"A\"," + c.text + ",1," + c.text + "\n  }\n }\n";
        connections += " C: \"OO\"," + std::to_string(id) + ",0\n";
        ++id;
    }
    TextScene scene(objects + "}\n" + connections + "}\n");
    id = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        KFbxNode* node = scene.node(("N" + std::to_string(id++)).c_str());
        ASSERT_NE(node, nullptr);
        KFbxVector4 t, s;
        node->GetDefaultT(t);
        node->GetDefaultS(s);
        EXPECT_EQ(t[0], 2.0);
        EXPECT_EQ(t[2], 3.0);
        EXPECT_EQ(s[1], 1.0);
        for (double read : {t[1], s[0], s[2]}) {
            if (std::isnan(c.value))
                EXPECT_TRUE(std::isnan(read)) << read;
            else
                EXPECT_EQ(read, c.value);
        }
    }
    // In an array: first, in the middle, last before a line break, and last
    // before the closing brace on the same line.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string text = std::string("A: *6 {\n a: ") + c.text + ",2," + c.text + ",\n" + c.text + ",3," +
                                 c.text + "}\n";
        fbxfile::Document doc;
        doc.bytes.assign(text.begin(), text.end());
        std::string error;
        ASSERT_TRUE(fbxfile::parseAscii(doc, error)) << error;
        std::vector<double> numbers;
        ASSERT_TRUE(fbxfile::decodeDoubles(doc, doc.root.children.at(0).values.at(0), numbers, error)) << error;
        ASSERT_EQ(numbers.size(), 6u);
        EXPECT_EQ(numbers[1], 2.0);
        EXPECT_EQ(numbers[4], 3.0);
        for (double read : {numbers[0], numbers[2], numbers[3], numbers[5]}) {
            if (std::isnan(c.value))
                EXPECT_TRUE(std::isnan(read)) << read;
            else
                EXPECT_EQ(read, c.value);
        }
    }
}

// Without the properties and without templates, each object takes the FBX
// class defaults (Blender leaves out what equals them).
TEST(FbxNumbers, ClassDefaultsOfWhatAFileLeavesOut) {
    TextScene scene(
        "Objects:  {\n"
        " Model: 100, \"Model::Bare\", \"Null\" {\n }\n"
        " Material: 200, \"Material::Shiny\", \"\" {\n  ShadingModel: \"phong\"\n }\n"
        " Material: 201, \"Material::Matte\", \"\" {\n  ShadingModel: \"lambert\"\n }\n"
        " NodeAttribute: 300, \"NodeAttribute::Lamp\", \"Light\" {\n }\n"
        " Model: 301, \"Model::Lamp\", \"Light\" {\n }\n"
        "}\n"
        "Connections:  {\n C: \"OO\",100,0\n C: \"OO\",301,0\n C: \"OO\",300,301\n"
        " C: \"OO\",200,100\n C: \"OO\",201,100\n}\n");
    KFbxNode* bare = scene.node("Bare");
    ASSERT_NE(bare, nullptr);
    EXPECT_VEC3_NEAR(bare->GetGlobalFromDefaultTake().GetS(), 1, 1, 1, 0);
    ASSERT_EQ(bare->GetMaterialCount(), 2);
    auto* shiny = dynamic_cast<KFbxSurfacePhong*>(bare->GetMaterial(0));
    auto* matte = dynamic_cast<KFbxSurfaceLambert*>(bare->GetMaterial(1));
    ASSERT_NE(shiny, nullptr);
    ASSERT_NE(matte, nullptr);
    EXPECT_EQ(dynamic_cast<KFbxSurfacePhong*>(matte), nullptr);
    for (const KFbxSurfaceLambert* m : {static_cast<KFbxSurfaceLambert*>(shiny), matte}) {
        EXPECT_VEC3_NEAR(m->GetAmbientColor(), 0.2, 0.2, 0.2, 0);
        EXPECT_EQ(m->GetAmbientFactor(), 1.0);
        EXPECT_VEC3_NEAR(m->GetDiffuseColor(), 0.8, 0.8, 0.8, 0);
        EXPECT_EQ(m->GetDiffuseFactor(), 1.0);
        EXPECT_EQ(m->GetTransparencyFactor(), 0.0);
    }
    EXPECT_VEC3_NEAR(shiny->GetSpecularColor(), 0.2, 0.2, 0.2, 0);
    EXPECT_EQ(shiny->GetSpecularFactor(), 1.0);
    EXPECT_EQ(shiny->GetShininessExponent(), 20.0);

    KFbxLight* lamp = scene.node("Lamp")->GetLight();
    ASSERT_NE(lamp, nullptr);
    EXPECT_EQ(static_cast<int>(lamp->GetLightType()), 0) << "a point light";
    EXPECT_VEC3_NEAR(lamp->GetColor(), 1, 1, 1, 0);
    EXPECT_EQ(lamp->GetIntensity(), 100.0);
}

}  // namespace
