'''ModemManager for the tests: one modem with its 3GPP and Voice interfaces, built from dbusmock's generic
objects, and mock methods that add calls and bearers and move them through their states.'''

import dbus

from dbusmock import MOCK_IFACE, OBJECT_MANAGER_IFACE, mockobject

BUS_NAME = 'org.freedesktop.ModemManager1'
MAIN_OBJ = '/org/freedesktop/ModemManager1'
MAIN_IFACE = 'org.freedesktop.ModemManager1'
SYSTEM_BUS = True
IS_OBJECT_MANAGER = True

MODEM = MAIN_OBJ + '/Modem/0'
MODEM_IFACE = 'org.freedesktop.ModemManager1.Modem'
GPP_IFACE = MODEM_IFACE + '.Modem3gpp'
VOICE_IFACE = MODEM_IFACE + '.Voice'
CALL_IFACE = 'org.freedesktop.ModemManager1.Call'
BEARER_IFACE = 'org.freedesktop.ModemManager1.Bearer'
PROPERTIES_IFACE = 'org.freedesktop.DBus.Properties'


def load(mock, parameters):
    mock.AddObject(MODEM, MODEM_IFACE, {
        'State': dbus.Int32(8, variant_level=1),
        'PowerState': dbus.UInt32(3, variant_level=1),
        'SignalQuality': dbus.Struct((dbus.UInt32(0), dbus.Boolean(True)), signature='ub', variant_level=1),
        'Bearers': dbus.Array([], signature='o', variant_level=1),
    }, [])
    modem = mockobject.objects[MODEM]
    modem.AddProperties(GPP_IFACE, {
        'OperatorName': dbus.String(parameters.get('operator', ''), variant_level=1),
        'RegistrationState': dbus.UInt32(1, variant_level=1),
    })
    modem.AddProperties(VOICE_IFACE, {'Calls': dbus.Array([], signature='o', variant_level=1)})
    mock.EmitSignal(OBJECT_MANAGER_IFACE, 'InterfacesAdded', 'oa{sa{sv}}', [
        dbus.ObjectPath(MODEM), {iface: modem.GetAll(iface) for iface in (MODEM_IFACE, GPP_IFACE, VOICE_IFACE)}])


def _set(obj, iface, name, value):
    obj.props[iface][name] = value
    obj.EmitSignal(PROPERTIES_IFACE, 'PropertiesChanged', 'sa{sv}as', [iface, {name: value}, dbus.Array([], 's')])


def _list_changed(iface, name, path, present):
    modem = mockobject.objects[MODEM]
    paths = [p for p in modem.props[iface][name] if p != path]
    if present:
        paths.append(dbus.ObjectPath(path))
    _set(modem, iface, name, dbus.Array(paths, signature='o', variant_level=1))


@dbus.service.method(MOCK_IFACE, in_signature='sii', out_signature='o')
def AddCall(self, name, direction, state):
    path = MAIN_OBJ + '/Call/' + name
    self.AddObject(path, CALL_IFACE, {
        'State': dbus.Int32(state, variant_level=1),
        'Direction': dbus.Int32(direction, variant_level=1),
        'Number': dbus.String('+1555000', variant_level=1),
    }, [])
    _list_changed(VOICE_IFACE, 'Calls', path, True)
    mockobject.objects[MODEM].EmitSignal(VOICE_IFACE, 'CallAdded', 'o', [dbus.ObjectPath(path)])
    return path


@dbus.service.method(MOCK_IFACE, in_signature='oi', out_signature='')
def SetCallState(self, path, state):
    call = mockobject.objects[path]
    old = call.props[CALL_IFACE]['State']
    _set(call, CALL_IFACE, 'State', dbus.Int32(state, variant_level=1))
    call.EmitSignal(CALL_IFACE, 'StateChanged', 'iiu', [old, dbus.Int32(state), dbus.UInt32(0)])


@dbus.service.method(MOCK_IFACE, in_signature='o', out_signature='')
def DeleteCall(self, path):
    self.RemoveObject(path)
    _list_changed(VOICE_IFACE, 'Calls', path, False)
    mockobject.objects[MODEM].EmitSignal(VOICE_IFACE, 'CallDeleted', 'o', [dbus.ObjectPath(path)])


@dbus.service.method(MOCK_IFACE, in_signature='sb', out_signature='o')
def AddBearer(self, name, connected):
    path = MAIN_OBJ + '/Bearer/' + name
    self.AddObject(path, BEARER_IFACE, {'Connected': dbus.Boolean(connected, variant_level=1)}, [])
    _list_changed(MODEM_IFACE, 'Bearers', path, True)
    return path


@dbus.service.method(MOCK_IFACE, in_signature='ob', out_signature='')
def SetBearerConnected(self, path, connected):
    _set(mockobject.objects[path], BEARER_IFACE, 'Connected', dbus.Boolean(connected, variant_level=1))
