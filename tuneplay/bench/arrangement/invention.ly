% Two voices in counterpoint, in the manner of a keyboard invention: a
% running upper voice in sixteenths answered by the lower one, with no
% track named as the melody.
\version "2.22.0"
upper = \relative c'' {
  \tempo 4 = 80
  r16 c d e f d e c g'8 c b c |
  d16 g, a b c a b g d'8 g f g |
  e16 a g f e g f a g f e d c e d f |
  e16 d c b a c b d c b a g f a g b |
  a8 f' e d c b a g |
  f16 e d c b d c e d c b a g b a c |
  b8 g' c, f b, e a, d |
  g,4 r8 g' c,2 |
}
lower = \relative c {
  \clef bass
  c4 r16 c d e f d e c g'8 g, |
  g'4 r16 g a b c a b g d'8 d, |
  c'8 b c d e g, a b |
  c8 e, f g a b c c, |
  f16 e d c b d c e d8 f e d |
  d8 a' g f e g f e |
  d8 b c a b g a f |
  g8 f e d c2 |
}
\score {
  <<
    \new Staff \with { midiInstrument = "harpsichord" } \upper
    \new Staff \with { midiInstrument = "harpsichord" } \lower
  >>
  \midi { }
}
