#pragma once
// The placement matrix. The right, up and at rows are the images of the local x, y and z
// axes and position is the translation: a point p maps to
// right * p.x + up * p.y + at * p.z + position. Angles are in radians.
//
// A matrix may be attached to an engine matrix (the frame matrix the renderer draws
// with); the write-through calls copy x, y and z of each row into it and leave its
// fourth words (the engine's flags) alone. With the owner flag set the matrix also
// destroys the engine matrix when it lets go of it.

#include "src/core/Vector.h"

namespace rw {
struct Matrix;
}

class CMatrix
{
public:
    // Each row is padded to 16 bytes; the fourth floats mean nothing to the game.
    CVector right;
    float rightW;
    CVector up;
    float upW;
    CVector at;
    float atW;
    CVector position;
    float positionW;
    rw::Matrix* m_attachment;  // may be null
    bool m_ownsAttachment;

    // No attachment; the rows are left uninitialised.
    CMatrix() : m_attachment(nullptr), m_ownsAttachment(false) {}
    // CopyFrom: the four rows only; the copy is not attached.
    CMatrix(const CMatrix& other);
    // ConstructAttached: attaches the engine matrix and copies its rows in.
    CMatrix(rw::Matrix* engine, bool owner);
    ~CMatrix() { DestroyOwnedRW(); }
    CMatrix& operator=(const CMatrix& other) { Assign(other); return *this; }

    // Destroys the attached engine matrix when this matrix owns it, and forgets it.
    void DestroyOwnedRW();
    // Copies the four rows (fourth floats too); the attachment stays and is written.
    void Assign(const CMatrix& other);
    // Lets go of the current engine matrix (destroyed when owned), attaches the new one
    // and copies its rows in.
    void AttachRW(rw::Matrix* engine, bool owner);
    // The same, but writes this matrix into the new engine matrix instead.
    void AttachRWAndWrite(rw::Matrix* engine, bool owner);
    // Lets go of the engine matrix (destroyed when owned); the owner flag stays.
    void Detach();
    // Reloads the rows from the attached engine matrix.
    void Update();
    // Writes the rows into the attached engine matrix and marks it changed.
    void UpdateRW();

    void SetIdentity();
    void ResetOrientation();  // identity rotation, position kept
    void SetScale(float s);
    void SetScaleOne() { SetScale(1.0f); }
    void SetScaleXYZ(float sx, float sy, float sz);
    void SetTranslate(float x, float y, float z);
    // The SetRotate* calls zero the position, the *Only calls keep it.
    void SetRotateX(float angle);
    void SetRotateY(float angle);
    void SetRotateYOnly(float angle);
    void SetRotateZ(float angle);
    void SetRotateZOnly(float angle);
    void SetRotateZKeepPos(float angle) { SetRotateZOnly(angle); }
    // Rotation about z by z, then x by x, then y by y, each in the local space of the
    // previous one (Rz Rx Ry).
    void SetRotate(float x, float y, float z);

    // In-place rotations of every axis row and of the position, in the parent's space.
    // They do not write through.
    void RotateX(float angle);
    void RotateY(float angle);
    void RotateZ(float angle);
    void Rotate(float x, float y, float z);

    // this = this x other (other applied first), then written through.
    void MultiplyAssign(const CMatrix& other);
    // Rebuilds a rotation from at = right x up, keeping the direction of up.
    void Orthonormalise();

    // The heading of the up (forward) row in the xy plane: 0 along +y, growing anticlockwise.
    float GetHeading() const;

private:
    void CopyRowsFromRW();
    void WriteRowsToRW();
};

// a after b: a new, unattached matrix.
CMatrix MultiplyMatrices(const CMatrix& a, const CMatrix& b);

inline CVector Multiply3x3(const CMatrix& m, const CVector& v)
{
    return m.right * v.x + m.up * v.y + m.at * v.z;
}

inline CVector MultiplyMatrixVector(const CMatrix& m, const CVector& v)
{
    return Multiply3x3(m, v) + m.position;
}

// v through the transposed rotation: the inverse rotation of a rigid matrix.
inline CVector Multiply3x3Transposed(const CVector& v, const CMatrix& m)
{
    return CVector(DotProduct(v, m.right), DotProduct(v, m.up), DotProduct(v, m.at));
}

// Inverse of a rigid matrix (rotation and translation only). Only out's rows are
// written, not its attachment.
CMatrix& InvertMatrix(const CMatrix& m, CMatrix& out);
CMatrix Invert(const CMatrix& m);
