// The value types, functions and constants every script can use.
#include "engine/geometry/Bounds.h"
#include "support/lua_fixture.h"

#include "engine/resource/ResourceId.h"

#include <d3dx9math.h>

TEST_F(LuaTest, ConstantsHaveTheirValues) {
    struct Case {
        char const * expression;
        double value;
    };
    Case const cases[] = {
        {"FogMode.NONE", 0},       {"FogMode.EXP", 1},        {"FogMode.EXP2", 2},
        {"FogMode.LINEAR", 3},     {"MipFilter.POINT", 1},    {"MipFilter.LINEAR", 2},
        {"MipFilter.ANISOTROPIC", 3},
        // The single-precision pi widened, as the engine's math has it.
        {"PI", 3.1415927410125732},
    };
    // Streaming the expression into each failure names the case that broke, since all cases share
    // one assertion.
    for (Case const & c : cases)
        EXPECT_EQ(number(c.expression), c.value) << c.expression;
    // The single-precision pi and the double pi first differ in the eighth significant digit
    // (3.1415927 against 3.1415926), so equality here would mean PI is no longer bound through
    // single precision.
    EXPECT_NE(number("PI"), 3.141592653589793);
    // The filter constants start at POINT = 1 and have no NONE member; reading a name that
    // MipFilter lacks must raise ELuaError rather than give back nil.
    EXPECT_THROW(eval("MipFilter.NONE"), ELuaError);
}

TEST_F(LuaTest, VectorTypesAreBuiltAndEditedFromLua) {
    // Each expression builds a value inside a function that is called at once, changes one field
    // from the others and returns it, and object_cast copies it back into the D3DX type: vec2(1,
    // 2) with x = y * 3 gives (6, 2).
    D3DXVECTOR2 const v2 = luabind::object_cast<D3DXVECTOR2>(eval("(function() local v = vec2(1, 2) v.x = v.y * 3 return v end)()"));
    EXPECT_EQ(v2, D3DXVECTOR2(6, 2));

    D3DXVECTOR3 const v3 = luabind::object_cast<D3DXVECTOR3>(
        eval("(function() local v = vec3(1, 2, 3) v.z = v.x + v.y + v.z return v end)()"));
    EXPECT_EQ(v3, D3DXVECTOR3(1, 2, 6));

    D3DXVECTOR4 const v4 = luabind::object_cast<D3DXVECTOR4>(
        eval("(function() local v = vec4(1, 2, 3, 4) v.w = v.x + v.y + v.z return v end)()"));
    EXPECT_EQ(v4, D3DXVECTOR4(1, 2, 3, 6));

    D3DXQUATERNION const q = luabind::object_cast<D3DXQUATERNION>(
        eval("(function() local q = quaternion(0, 0, 0, 1) q.y = 0.5 q.w = q.w - q.y return q end)()"));
    EXPECT_EQ(q, D3DXQUATERNION(0, 0.5f, 0, 0.5f));

    D3DXCOLOR const c = luabind::object_cast<D3DXCOLOR>(
        eval("(function() local c = color(1, 0.5, 0.25, 0) c.a = c.r - c.g c.b = 0.75 return c end)()"));
    EXPECT_EQ(c, D3DXCOLOR(1, 0.5f, 0.75f, 0.5f));
}

TEST_F(LuaTest, BoundsHaveHeightAndRadiusWithoutABox) {
    // bounds(2, 3) gives height 2 and radius 3, and r = h + r makes the radius 5 while the height
    // stays 2; bounds built in Lua carry no oriented box, so getOBB is null.
    CBounds const b = luabind::object_cast<CBounds>(eval("(function() local b = bounds(2, 3) b.r = b.h + b.r return b end)()"));
    EXPECT_EQ(b.getHeight(), 2);
    EXPECT_EQ(b.getRadius(), 5);
    EXPECT_EQ(b.getOBB(), nullptr);
}

TEST_F(LuaTest, Vec3IsAKindOfThePlainVector) {
    // Members come through the base class, which has no constructor.
    EXPECT_EQ(number("vec3(4, 5, 6).y"), 5);
    // The cast to D3DVECTOR succeeds because the value made by vec3 is registered as derived from
    // the plain vector.
    D3DVECTOR const base = luabind::object_cast<D3DVECTOR>(eval("vec3(7, 8, 9)"));
    EXPECT_EQ(base.x, 7);
    EXPECT_EQ(base.z, 9);
    std::string const path = dir.write("novec.lua", "return __vec3()");
    // Calling the base class binding __vec3 has to fail as a script error, and the error comes out
    // of exec.
    EXPECT_THROW(config->exec("!" + path), ELuaError);
}

TEST_F(LuaTest, ResourceIdsCarryTheirNameReadOnly) {
    // res keeps the string exactly as given, with its case, and getId returns it unchanged.
    CResourceId const id = luabind::object_cast<CResourceId>(eval("res('Textures/Grass.dds')"));
    EXPECT_EQ(id.getId(), "Textures/Grass.dds");
    EXPECT_EQ(luabind::object_cast<std::string>(eval("res('a.x').id")), "a.x");
    std::string const path = dir.write("setid.lua", "local r = res('a') r.id = 'b'");
    // Assigning to id fails because the property is read-only, and the failure is reported as
    // ELuaError.
    EXPECT_THROW(config->exec("!" + path), ELuaError);
}

TEST_F(LuaTest, LanguageTextsComeBackAsGstrings) {
    // An id missing from the language table gives its "Not found" text.
    std::wstring const text = luabind::object_cast<std::wstring>(eval("lng_res('no_such_text_id')"));
    EXPECT_EQ(text, L"Not found no_such_text_id");
    std::string const path = dir.write("newgstring.lua", "return gstring()");
    // gstring values only come back from calls like lng_res; calling gstring itself must throw.
    EXPECT_THROW(config->exec("!" + path), ELuaError);
}

TEST_F(LuaTest, StandardLibrariesOfTheConfigurationAreOpen) {
    // The sum is 6 + 2 + 2: 'ababab' has length 6, floor(2.5) is 2 and 'xy' has length 2.
    EXPECT_EQ(number("#string.rep('ab', 3) + math.floor(2.5) + #table.concat({'x', 'y'})"), 6 + 2 + 2);
    // io.open being a function shows that the io library is open as well.
    EXPECT_EQ(luabind::type(eval("io.open")), LUA_TFUNCTION);
}

TEST_F(LuaTest, OperatorsOfBoundObjectsFailAsScriptErrors) {
    // A plain value as the first operand once stopped the whole process.
    for (char const * expression : {"2 * vec3(1, 2, 3)", "1 < vec2(1, 2)", "{} <= color(1, 1, 1, 1)", "'x' .. res('a')",
                                    "vec3 < vec3(0, 0, 0)", "vec3(1, 2, 3) * 2", "-vec4(1, 2, 3, 4)"}) {
        // Every expression must end as ELuaError: a plain value on either side of an operator, the
        // class table compared with an instance, and unary minus on a vec4.
        EXPECT_THROW(eval(expression), ELuaError) << expression;
    }
    // A bound object used as a plain table element still counts normally, so the failures above
    // come only from the operators.
    EXPECT_EQ(number("#{vec3(1, 2, 3)}"), 1);
}
