#ifndef QUILLETOOMSCOREOP_H
#define QUILLETOOMSCOREOP_H

#include "qwaylandsurfaceop.h"

// Asks the client of a surface to set its process's out-of-memory score (oom_score_adj).
class QuilletOomScoreOp : public QWaylandSurfaceOp
{
public:
    enum { Type = QWaylandSurfaceOp::UserType + 1 };

    explicit QuilletOomScoreOp(int score);

    int score() const;

private:
    int m_score;
};

#endif
