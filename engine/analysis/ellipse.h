// The tidal ellipse of a current constituent from the amplitudes and phases
// of its east and north components.
#pragma once

namespace analysis {

struct Ellipse {
  double major = 0;        // semi-major axis
  double minor = 0;        // semi-minor axis, negative for clockwise rotation
  double inclination = 0;  // of the major axis, degrees counterclockwise from east, [0, 180)
  double phase = 0;        // Greenwich phase of the flow along the major axis, degrees [0, 360)
};

// u = au cos(V - gu), v = av cos(V - gv) (phases in degrees).
Ellipse ellipse_of(double au, double gu, double av, double gv);

// The components back from an ellipse: the inverse of ellipse_of.
void components_of(const Ellipse& e, double& au, double& gu, double& av, double& gv);

}  // namespace analysis
