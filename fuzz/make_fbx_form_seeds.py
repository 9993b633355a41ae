# Makes the FBX seeds of the forms other modelling tools write than Blender:
# an ASCII file with embedded media (value lists going on after a comma at a
# line's end, or led by one), an ASCII file with every spelling of infinity
# and NaN the C runtimes print, and a binary file with a thumbnail (an array
# of bytes, raw and compressed) in its header and one-byte scalars. Each holds
# a small mesh, so the fuzzer starts from files that reach the whole reader.
# Run from the repository root with python3; writes into fuzz/corpus/fbx/.
import os
import struct
import zlib

OUT = os.path.join("fuzz", "corpus", "fbx")

CUBE_VERTICES = "-1,-1,-1,1,-1,-1,1,1,-1,-1,1,-1,-1,-1,1,1,-1,1,1,1,1,-1,1,1"
CUBE_INDICES = "0,3,2,-2,4,5,6,-8,0,1,5,-5,2,3,7,-7,0,4,7,-4,1,2,6,-6"

ASCII_HEAD = ("; FBX 7.3.0 project file\n"
              "FBXHeaderExtension:  {\n\tFBXHeaderVersion: 1003\n\tFBXVersion: 7300\n}\n")


def ascii_mesh(model_id, name, translation="0,0,0"):
    return (f'\tModel: {model_id}, "Model::{name}", "Mesh" {{\n'
            f'\t\tProperties70:  {{\n'
            f'\t\t\tP: "Lcl Translation", "Lcl Translation", "", "A",{translation}\n'
            f'\t\t}}\n\t}}\n'
            f'\tGeometry: {model_id + 1}, "Geometry::{name}", "Mesh" {{\n'
            f'\t\tVertices: *24 {{\n\t\t\ta: {CUBE_VERTICES}\n\t\t}}\n'
            f'\t\tPolygonVertexIndex: *24 {{\n\t\t\ta: {CUBE_INDICES}\n\t\t}}\n\t}}\n')


def embedded_media():
    content = ",\n".join(f'\t\t\t"{c * 76}"' for c in "iVBORw0KGgo")
    return (ASCII_HEAD + "Objects:  {\n" + ascii_mesh(100, "XBbox01") +
            '\tVideo: 300, "Video::Wood", "Clip" {\n\t\tType: "Clip"\n'
            '\t\tFilename: "C:\\maps\\wood.tga"\n\t\tContent: ,\n' + content + "\n\t}\n"
            '\tImplementation: 400, "Implementation::Blob", "" {\n'
            '\t\tBinaryData: "cBoAAAEQ",\n\t\t "AEQAAAcB",\n\t\t "BoAAAEQA"\n'
            '\t\tValues: 1,2\n\t\t,3,4,\n\n\t\t; a remark\n\t\t5\n\t}\n'
            "}\nConnections:  {\n\tC: \"OO\",100,0\n\tC: \"OO\",101,100\n}\n")


def spellings():
    words = ["1.#INF", "-1.#INF", "1.#INF00", "-1.#IND", "-1.#IND00", "1.#QNAN", "1.#QNAN0", "1.#SNAN",
             "1.#NAN", "nan(ind)", "-nan(ind)", "nan(snan)", "inf", "-infinity", "NaN", "-nan", "INF"]
    objects = ""
    connections = ""
    for i, word in enumerate(words):
        objects += ascii_mesh(100 + 2 * i, f"XBn{i:02d}", f"1,{word},3")
        connections += f"\tC: \"OO\",{100 + 2 * i},0\n\tC: \"OO\",{101 + 2 * i},{100 + 2 * i}\n"
    objects += ('\tGeometry: 900, "Geometry::Odd", "Mesh" {\n'
                f'\t\tVertices: *9 {{\n\t\t\ta: 0,0,0,1.#QNAN,0,0,0,nan(ind),-1.#INF\n\t\t}}\n'
                '\t\tPolygonVertexIndex: *3 {\n\t\t\ta: 0,1,-3\n\t\t}\n\t}\n'
                '\tModel: 901, "Model::XBodd99", "Mesh" {\n\t}\n')
    connections += "\tC: \"OO\",901,0\n\tC: \"OO\",900,901\n"
    return ASCII_HEAD + "Objects:  {\n" + objects + "}\nConnections:  {\n" + connections + "}\n"


class Record:
    """One binary record: a name, typed values and children (FBX 7.4 layout)."""

    def __init__(self, name):
        self.name = name.encode()
        self.values = b""
        self.count = 0
        self.children = []

    def value(self, letter, payload):
        self.values += letter.encode() + payload
        self.count += 1
        return self

    def i32(self, v): return self.value("I", struct.pack("<i", v))
    def i64(self, v): return self.value("L", struct.pack("<q", v))
    def byte(self, letter, v): return self.value(letter, struct.pack("<B", v))

    def string(self, s):
        data = s.encode("latin-1") if isinstance(s, str) else s
        return self.value("S", struct.pack("<I", len(data)) + data)

    def array(self, letter, fmt, items, compressed):
        raw = struct.pack("<" + fmt * len(items), *items)
        stored = zlib.compress(raw) if compressed else raw
        return self.value(letter, struct.pack("<III", len(items), 1 if compressed else 0, len(stored)) + stored)

    def child(self, record):
        self.children.append(record)
        return record

    def write(self, out):
        start = len(out)
        out += b"\0" * 13
        out += self.name + self.values
        if self.children:
            for c in self.children:
                c.write(out)
            out += b"\0" * 13
        out[start:start + 13] = struct.pack("<IIIB", len(out), self.count, len(self.values), len(self.name))


def binary_file(records, version=7400):
    out = bytearray(b"Kaydara FBX Binary  \0\x1a\0" + struct.pack("<I", version))
    for r in records:
        r.write(out)
    out += b"\0" * 13
    # The footer the reader checks, in the FBX SDK's layout.
    out += bytes([0xFA, 0xBC, 0xAB, 0x09, 0xD0, 0xC8, 0xD4, 0x66, 0xB1, 0x76, 0xFB, 0x83, 0x1C, 0xF7, 0x26, 0x7E])
    out += b"\0" * ((len(out) + 15) // 16 * 16 + 4 - len(out))
    out += struct.pack("<I", version) + b"\0" * 120
    out += bytes([0xF8, 0x5A, 0x8C, 0x6A, 0xDE, 0xF5, 0xD9, 0x7E, 0xEC, 0xE9, 0x0C, 0xE3, 0x75, 0x8F, 0x29, 0x0B])
    return bytes(out)


def one_byte_values():
    header = Record("FBXHeaderExtension")
    header.child(Record("FBXHeaderVersion")).i32(1003)
    header.child(Record("FBXVersion")).i32(7400)
    thumbnail = header.child(Record("Thumbnail"))
    thumbnail.child(Record("Version")).i32(100)
    thumbnail.child(Record("Size")).i32(4).i32(4)
    image = [(i * 37) % 256 for i in range(4 * 4 * 4)]
    thumbnail.child(Record("ImageData")).array("c", "B", image, True)
    thumbnail.child(Record("Mask")).array("c", "B", image[:16], False)

    objects = Record("Objects")
    model = objects.child(Record("Model"))
    model.i64(100).string(b"XBbox01\0\1Model").string("Mesh")
    geometry = objects.child(Record("Geometry"))
    geometry.i64(101).string(b"XBbox01\0\1Geometry").string("Mesh")
    geometry.child(Record("Vertices")).array("d", "d", [float(v) for v in CUBE_VERTICES.split(",")], True)
    geometry.child(Record("PolygonVertexIndex")).array("i", "i", [int(v) for v in CUBE_INDICES.split(",")], False)
    sound = objects.child(Record("AudioLayer"))
    sound.i64(200).string(b"Mix\0\1AudioLayer").string("")
    sound.child(Record("Volume")).byte("Z", 0x9C)
    sound.child(Record("Mute")).byte("B", 0).byte("C", 1)

    connections = Record("Connections")
    connections.child(Record("C")).string("OO").i64(100).i64(0)
    connections.child(Record("C")).string("OO").i64(101).i64(100)
    return binary_file([header, objects, connections])


def main():
    os.makedirs(OUT, exist_ok=True)
    with open(os.path.join(OUT, "ascii_embedded_media.fbx"), "w") as f:
        f.write(embedded_media())
    with open(os.path.join(OUT, "ascii_nonfinite_spellings.fbx"), "w") as f:
        f.write(spellings())
    with open(os.path.join(OUT, "binary_one_byte_values.fbx"), "wb") as f:
        f.write(one_byte_values())


if __name__ == "__main__":
    main()
