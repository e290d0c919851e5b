// The placement matrix: attachment to engine matrices, setters, in-place rotations,
// products and the rigid inverse.

#include "src/core/Matrix.h"

#include "platform/rw/Core.h"

#include <cmath>
#include <initializer_list>

namespace {

// Touches only the nine floats of the axis rows. Position, the fourth floats and any attached
// engine matrix stay as they were, so each setter deals with the position itself, and a caller
// that wants the engine matrix to follow a setter must call UpdateRW afterwards.
void SetRows(CMatrix& m, const CVector& right, const CVector& up, const CVector& at)
{
    m.right = right;
    m.up = up;
    m.at = at;
}

// One row (or the position) through the rotation about z by (c, s); RotateX and
// RotateY are the same map on the other axis pairs.
void TurnXY(float c, float s, float& x, float& y)
{
    // Both results are worked out before either is stored, because the second formula still needs
    // the old x. With c = 0 and s = 1, (1, 0) becomes (0, 1).
    const float nx = c * x - s * y;
    const float ny = s * x + c * y;
    x = nx;
    y = ny;
}

}  // namespace

// Starts unattached even when the source owns an engine matrix: two owners would each destroy it.
CMatrix::CMatrix(const CMatrix& other)
    : right(other.right),
      rightW(other.rightW),
      up(other.up),
      upW(other.upW),
      at(other.at),
      atW(other.atW),
      position(other.position),
      positionW(other.positionW),
      m_attachment(nullptr),
      m_ownsAttachment(false)
{
}

// The fourth floats are zeroed here because CopyRowsFromRW never fills them. A null engine matrix
// gives the identity instead of uninitialised rows.
CMatrix::CMatrix(rw::Matrix* engine, bool owner)
    : rightW(0.0f), upW(0.0f), atW(0.0f), positionW(0.0f), m_attachment(engine), m_ownsAttachment(owner)
{
    if (engine)
        CopyRowsFromRW();
    else
        SetIdentity();
}

void CMatrix::DestroyOwnedRW()
{
    // The owner flag stays set after the destroy; the nulled pointer is what stops a second one,
    // for example from the destructor. An engine matrix that is not owned stays attached here.
    if (m_ownsAttachment && m_attachment) {
        m_attachment->destroy();
        m_attachment = nullptr;
    }
}

// Copies member by member so that this matrix keeps its own attachment and owner flag.
void CMatrix::Assign(const CMatrix& other)
{
    right = other.right;
    rightW = other.rightW;
    up = other.up;
    upW = other.upW;
    at = other.at;
    atW = other.atW;
    position = other.position;
    positionW = other.positionW;
    UpdateRW();
}

void CMatrix::AttachRW(rw::Matrix* engine, bool owner)
{
    // Re-attaching the engine matrix already held must not destroy it.
    if (engine != m_attachment)
        DestroyOwnedRW();
    m_attachment = engine;
    m_ownsAttachment = owner;
    // With a null engine matrix this does nothing and the rows keep their values, unlike in the
    // attaching constructor, which sets the identity.
    Update();
}

void CMatrix::AttachRWAndWrite(rw::Matrix* engine, bool owner)
{
    // The same guard as in AttachRW: destroying the matrix already held would leave UpdateRW
    // writing to a dead one.
    if (engine != m_attachment)
        DestroyOwnedRW();
    m_attachment = engine;
    m_ownsAttachment = owner;
    UpdateRW();
}

void CMatrix::Detach()
{
    DestroyOwnedRW();
    // Needed for an attachment that is not owned, whose pointer DestroyOwnedRW leaves in place.
    m_attachment = nullptr;
}

// Row changes that were not yet written through are overwritten here.
void CMatrix::Update()
{
    if (m_attachment)
        CopyRowsFromRW();
}

void CMatrix::UpdateRW()
{
    if (m_attachment) {
        WriteRowsToRW();
        // Marked only after all the rows are in place.
        m_attachment->markChanged();
    }
}

// The caller must have checked the attachment, since it is dereferenced here without a test;
// WriteRowsToRW relies on the same.
void CMatrix::CopyRowsFromRW()
{
    const rw::Matrix& e = *m_attachment;
    right = CVector(e.right.x, e.right.y, e.right.z);
    up = CVector(e.up.x, e.up.y, e.up.z);
    at = CVector(e.at.x, e.at.y, e.at.z);
    position = CVector(e.pos.x, e.pos.y, e.pos.z);
}

void CMatrix::WriteRowsToRW()
{
    rw::Matrix& e = *m_attachment;
    e.right = {right.x, right.y, right.z};
    e.up = {up.x, up.y, up.z};
    e.at = {at.x, at.y, at.z};
    e.pos = {position.x, position.y, position.z};
}

// ---------------------------------------------------------------------------------
// Setters

void CMatrix::SetIdentity()
{
    ResetOrientation();
    position = CVector(0.0f, 0.0f, 0.0f);
}

void CMatrix::ResetOrientation()
{
    SetRows(*this, CVector(1.0f, 0.0f, 0.0f), CVector(0.0f, 1.0f, 0.0f), CVector(0.0f, 0.0f, 1.0f));
}

void CMatrix::SetScale(float s) { SetScaleXYZ(s, s, s); }

void CMatrix::SetScaleXYZ(float sx, float sy, float sz)
{
    SetRows(*this, CVector(sx, 0.0f, 0.0f), CVector(0.0f, sy, 0.0f), CVector(0.0f, 0.0f, sz));
    position = CVector(0.0f, 0.0f, 0.0f);
}

void CMatrix::SetTranslate(float x, float y, float z)
{
    ResetOrientation();
    position = CVector(x, y, z);
}

// A quarter turn (c = 0, s = 1) sends up to (0, 0, 1) and at to (0, -1, 0).
void CMatrix::SetRotateX(float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    SetRows(*this, CVector(1.0f, 0.0f, 0.0f), CVector(0.0f, c, s), CVector(0.0f, -s, c));
    position = CVector(0.0f, 0.0f, 0.0f);
}

void CMatrix::SetRotateY(float angle)
{
    SetRotateYOnly(angle);
    position = CVector(0.0f, 0.0f, 0.0f);
}

// A quarter turn sends right to (0, 0, -1) and at to (1, 0, 0).
void CMatrix::SetRotateYOnly(float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    SetRows(*this, CVector(c, 0.0f, -s), CVector(0.0f, 1.0f, 0.0f), CVector(s, 0.0f, c));
}

void CMatrix::SetRotateZ(float angle)
{
    SetRotateZOnly(angle);
    position = CVector(0.0f, 0.0f, 0.0f);
}

// A quarter turn sends right to (0, 1, 0) and up to (-1, 0, 0), for which GetHeading gives the
// same quarter turn back.
void CMatrix::SetRotateZOnly(float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    SetRows(*this, CVector(c, s, 0.0f), CVector(-s, c, 0.0f), CVector(0.0f, 0.0f, 1.0f));
}

void CMatrix::SetRotate(float x, float y, float z)
{
    const float cx = std::cos(x), sx = std::sin(x);
    const float cy = std::cos(y), sy = std::sin(y);
    const float cz = std::cos(z), sz = std::sin(z);
    // The product Rz Rx Ry written out. The y angle is absent from the up row because that turn is
    // applied first, about the local y axis, which it leaves alone.
    SetRows(*this, CVector(cz * cy - sx * sy * sz, sx * cz * sy + cy * sz, -sy * cx),
            CVector(-cx * sz, cx * cz, sx),
            CVector(sx * sz * cy + sy * cz, sz * sy - cy * sx * cz, cx * cy));
    position = CVector(0.0f, 0.0f, 0.0f);
}

// ---------------------------------------------------------------------------------
// In-place changes

void CMatrix::RotateX(float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    // Position is turned along with the axes, so the matrix swings around the parent's origin and
    // not around its own.
    for (CVector* v : {&right, &up, &at, &position})
        TurnXY(c, s, v->y, v->z);
}

void CMatrix::RotateY(float angle)
{
    // x' = c x + s z, z' = c z - s x: the turn of (z, x).
    const float c = std::cos(angle), s = std::sin(angle);
    for (CVector* v : {&right, &up, &at, &position})
        TurnXY(c, s, v->z, v->x);
}

void CMatrix::RotateZ(float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    for (CVector* v : {&right, &up, &at, &position})
        TurnXY(c, s, v->x, v->y);
}

void CMatrix::Rotate(float x, float y, float z)
{
    // Starts with uninitialised rows; SetRotate fills all that Multiply3x3 reads.
    CMatrix r;
    r.SetRotate(x, y, z);
    right = Multiply3x3(r, right);
    up = Multiply3x3(r, up);
    at = Multiply3x3(r, at);
    position = Multiply3x3(r, position);
}

void CMatrix::MultiplyAssign(const CMatrix& other)
{
    // Built in a separate matrix because each new row needs all the old axis rows of this one;
    // other may therefore be this matrix too.
    const CMatrix product = MultiplyMatrices(*this, other);
    right = product.right;
    up = product.up;
    at = product.at;
    position = product.position;
    UpdateRW();
}

// Right and up must not be parallel, or their cross product has no direction to offer. With right
// (2, 0, 0) and up (1, 1, 0), at becomes (0, 0, 1), right (0.707, -0.707, 0) and up (0.707, 0.707,
// 0). The last product needs no normalising, as at and right are by then perpendicular unit
// vectors. Nothing is written through.
void CMatrix::Orthonormalise()
{
    at = CrossProduct(right, up);
    at.Normalise();
    right = CrossProduct(up, at);
    right.Normalise();
    up = CrossProduct(at, right);
}

// The minus makes anticlockwise positive: up = (-1, 0, 0) gives atan2(1, 0), a quarter turn. The
// result lies between -pi and pi.
float CMatrix::GetHeading() const { return std::atan2(-up.x, up.y); }

// ---------------------------------------------------------------------------------
// Products and the inverse

CMatrix MultiplyMatrices(const CMatrix& a, const CMatrix& b)
{
    CMatrix out;
    out.right = Multiply3x3(a, b.right);
    out.up = Multiply3x3(a, b.up);
    out.at = Multiply3x3(a, b.at);
    // Only the position takes a's translation; the axis rows are directions and are just rotated.
    out.position = MultiplyMatrixVector(a, b.position);
    out.rightW = out.upW = out.atW = out.positionW = 0.0f;
    return out;
}

CMatrix& InvertMatrix(const CMatrix& m, CMatrix& out)
{
    // Computed into locals first, so that out may even be m.
    const CVector p = m.position;
    // The inverse of a rotation is its transpose, so the columns of m become the rows. The
    // translation is then rotated back and negated: for a quarter turn about z at (5, 0, 0) the
    // new position is (0, 5, 0).
    const CVector right(m.right.x, m.up.x, m.at.x);
    const CVector up(m.right.y, m.up.y, m.at.y);
    const CVector at(m.right.z, m.up.z, m.at.z);
    const CVector position(-DotProduct(m.right, p), -DotProduct(m.up, p), -DotProduct(m.at, p));
    out.right = right;
    out.up = up;
    out.at = at;
    out.position = position;
    return out;
}

CMatrix Invert(const CMatrix& m)
{
    CMatrix out;
    // InvertMatrix leaves the fourth floats alone, so they get their values here.
    out.rightW = out.upW = out.atW = out.positionW = 0.0f;
    InvertMatrix(m, out);
    return out;
}
