#include "hud/Sprite2d.h"

#include "platform/rw/Raster.h"

void Sprite2d_SetTexture(CSprite2d* sprite, const char* name)
{
    if (!sprite)
        return;
    Sprite2d_Delete(sprite);
    if (!name)
        return;
    if (RwTexDictionary* current = RwTexDictionaryGetCurrent()) {
        if (RwTexture* texture = RwTexDictionaryFindNamedTexture(current, name)) {
            texture->addRef();
            sprite->texture = texture;
            return;
        }
    }
    sprite->texture = RwTextureRead(name, nullptr);
}

void Sprite2d_Delete(CSprite2d* sprite)
{
    if (sprite && sprite->texture) {
        RwTextureDestroy(sprite->texture);
        sprite->texture = nullptr;
    }
}

void Sprite2d_DrawRectCornerColours(const CRect& rect, const RwRGBA& bottomLeft, const RwRGBA& bottomRight,
                                    const RwRGBA& topLeft, const RwRGBA& topRight)
{
    const RwReal z = RwIm2DGetNearScreenZ();
    auto corner = [z](RwIm2DVertex& vertex, float x, float y, const RwRGBA& colour) {
        vertex = {};
        RwIm2DVertexSetScreenX(&vertex, x);
        RwIm2DVertexSetScreenY(&vertex, y);
        RwIm2DVertexSetScreenZ(&vertex, z);
        RwIm2DVertexSetCameraZ(&vertex, 1.0f);
        RwIm2DVertexSetIntRGBA(&vertex, colour.red, colour.green, colour.blue, colour.alpha);
    };
    // A strip: top left, top right, bottom left, bottom right.
    RwIm2DVertex quad[4];
    corner(quad[0], rect.left, rect.top, topLeft);
    corner(quad[1], rect.right, rect.top, topRight);
    corner(quad[2], rect.left, rect.bottom, bottomLeft);
    corner(quad[3], rect.right, rect.bottom, bottomRight);
    RwRenderStateSet(rwRENDERSTATETEXTURERASTER, nullptr);
    RwIm2DRenderPrimitive(rwPRIMTYPETRISTRIP, quad, 4);
}
