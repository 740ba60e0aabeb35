/*
 * Carries an out-of-memory score in a surface operation of its own type.
 */
#include "quilletoomscoreop.h"

QuilletOomScoreOp::QuilletOomScoreOp(int score)
    : QWaylandSurfaceOp(Type)
    , m_score(score)
{
}

int QuilletOomScoreOp::score() const
{
    return m_score;
}
