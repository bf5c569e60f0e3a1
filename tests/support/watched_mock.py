'''A service with one empty object, for tests that only watch a name come and go.'''

BUS_NAME = 'org.example.Watched'
MAIN_OBJ = '/org/example/Watched'
MAIN_IFACE = 'org.example.Watched'
SYSTEM_BUS = True


def load(mock, parameters):
    pass
