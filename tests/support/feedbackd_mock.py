'''feedbackd for the tests: the Feedback object with its Profile property, which Set changes and
announces as feedbackd does.'''

import dbus

BUS_NAME = 'org.sigxcpu.Feedback'
MAIN_OBJ = '/org/sigxcpu/Feedback'
MAIN_IFACE = 'org.sigxcpu.Feedback'
SYSTEM_BUS = False


def load(mock, parameters):
    mock.AddProperties(MAIN_IFACE, {'Profile': dbus.String(parameters.get('profile', 'full'), variant_level=1)})
